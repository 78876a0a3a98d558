// The wizard's layout at the display's scale and after a change of scale: every text whole, the
// pages at the frame's corner, fonts and icons at the new scale, and the way back giving exactly
// the layout the dialog manager made. A change of scale is what the system sends when the window
// moves to a monitor of another scale (WM_GETDPISCALEDSIZE, then WM_DPICHANGED); under Wine no
// monitor has another scale, so the test sends the messages itself.
#include <windows.h>
#include <commctrl.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "app/about_dlg_win.h"
#include "wingui/display_win.h"
#include "wizard_test_win.h"

using namespace guitest;

namespace {

std::wstring ClassName(HWND hWnd) {
    wchar_t name[32] = L"";
    ::GetClassNameW(hWnd, name, 32);
    return name;
}

LONG_PTR Style(HWND hWnd) { return ::GetWindowLongPtrW(hWnd, GWL_STYLE); }

// The size `text` takes in the control's font, laid out with DrawText `flags` in `width`.
SIZE TextExtent(HWND hControl, const std::wstring& text, UINT flags, int width) {
    HDC hDC = ::GetDC(hControl);
    HGDIOBJ hOld =
        ::SelectObject(hDC, reinterpret_cast<HFONT>(::SendMessageW(hControl, WM_GETFONT, 0, 0)));
    RECT rect{0, 0, width, 0};
    ::DrawTextW(hDC, text.c_str(), int(text.size()), &rect, flags | DT_CALCRECT);
    ::SelectObject(hDC, hOld);
    ::ReleaseDC(hControl, hDC);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

int LineHeight(HWND hControl) {
    HDC hDC = ::GetDC(hControl);
    HGDIOBJ hOld =
        ::SelectObject(hDC, reinterpret_cast<HFONT>(::SendMessageW(hControl, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(hDC, &metrics);
    ::SelectObject(hDC, hOld);
    ::ReleaseDC(hControl, hDC);
    return metrics.tmHeight;
}

// Why an item of a list view (the list of check boxes) cannot be read whole, or empty when every
// one can: each as high as a line of the list's font, its label as wide as its text, and its box
// within the item and grown with the font.
std::wstring CutItems(HWND hList) {
    const int line = LineHeight(hList);
    int boxWidth = 0;
    int boxHeight = 0;
    const auto hBoxes =
        reinterpret_cast<HIMAGELIST>(::SendMessageW(hList, LVM_GETIMAGELIST, LVSIL_STATE, 0));
    if (hBoxes == nullptr || !::ImageList_GetIconSize(hBoxes, &boxWidth, &boxHeight))
        return L"a list without boxes";
    const int count = static_cast<int>(::SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = L"";
        LVITEMW item{};
        item.pszText = text;
        item.cchTextMax = 256;
        ::SendMessageW(hList, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
        const std::wstring what = L"item \"" + std::wstring(text) + L"\": ";
        RECT bounds{};
        bounds.left = LVIR_BOUNDS;
        ::SendMessageW(hList, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&bounds));
        RECT label{};
        label.left = LVIR_LABEL;
        ::SendMessageW(hList, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&label));
        const int needed = static_cast<int>(
            ::SendMessageW(hList, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text)));
        if (bounds.bottom - bounds.top < line)
            return what + L"lower than a line (" + std::to_wstring(line) + L")";
        if (label.right - label.left < needed)
            return what + L"needs " + std::to_wstring(needed) + L", has " +
                   std::to_wstring(label.right - label.left);
        if (boxHeight > bounds.bottom - bounds.top) return what + L"its box is higher than it";
        if (boxHeight * 3 < line * 2)
            return what + L"a box of " + std::to_wstring(boxHeight) + L" beside a line of " +
                   std::to_wstring(line);
    }
    return {};
}

// Why a control's text cannot be read whole, or empty when it can. Static texts are measured as
// the static draws them (wrapped at its width, or on one line); a button's caption must fit
// inside its edges; an edit and a list box must hold one line of their font.
std::wstring CutText(HWND hControl, UINT dpi) {
    RECT client{};
    ::GetClientRect(hControl, &client);
    const std::wstring name = ClassName(hControl);
    const std::wstring text = WindowText(hControl);
    const LONG_PTR style = Style(hControl);
    std::wstring what = L"\"" + text + L"\" (" + name + L")";

    if (_wcsicmp(name.c_str(), L"Static") == 0) {
        const LONG_PTR type = style & SS_TYPEMASK;
        if (text.empty() || (type > SS_RIGHT && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP))
            return {};
        UINT flags = DT_EXPANDTABS | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
        flags |= (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) ? DT_SINGLELINE : DT_WORDBREAK;
        const SIZE extent = TextExtent(hControl, text, flags, client.right);
        if (extent.cx > client.right || extent.cy > client.bottom) {
            return what + L": needs " + std::to_wstring(extent.cx) + L"x" +
                   std::to_wstring(extent.cy) + L", has " + std::to_wstring(client.right) + L"x" +
                   std::to_wstring(client.bottom);
        }
    } else if (_wcsicmp(name.c_str(), L"Button") == 0) {
        const int edgeX = display::SystemMetric(SM_CXEDGE, dpi);
        const int edgeY = display::SystemMetric(SM_CYEDGE, dpi);
        const SIZE extent = TextExtent(hControl, text, DT_SINGLELINE, client.right);
        if (extent.cx + 2 * edgeX > client.right || extent.cy + 2 * edgeY > client.bottom) {
            return what + L": needs " + std::to_wstring(extent.cx) + L"x" +
                   std::to_wstring(extent.cy) + L" inside edges of " + std::to_wstring(edgeX) +
                   L", has " + std::to_wstring(client.right) + L"x" +
                   std::to_wstring(client.bottom);
        }
    } else if (_wcsicmp(name.c_str(), L"Edit") == 0) {
        if (LineHeight(hControl) > client.bottom) return what + L": a line is higher than it";
    } else if (_wcsicmp(name.c_str(), L"ListBox") == 0) {
        const LRESULT item = ::SendMessageW(hControl, LB_GETITEMHEIGHT, 0, 0);
        if (item > client.bottom) return what + L": an item is higher than it";
    } else if (_wcsicmp(name.c_str(), L"SysListView32") == 0) {
        return CutItems(hControl);
    }
    return {};
}

// Every control of the wizard and of its three pages (shown or not) whose text is cut.
std::vector<std::wstring> CutTexts(HWND hMain, UINT dpi) {
    struct Search {
        UINT dpi;
        std::vector<std::wstring> cut;
    } search{dpi, {}};
    ::EnumChildWindows(
        hMain,
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            auto* pSearch = reinterpret_cast<Search*>(lParam);
            if (_wcsicmp(ClassName(hWnd).c_str(), L"#32770") == 0) return TRUE;  // a page
            const std::wstring why = CutText(hWnd, pSearch->dpi);
            if (!why.empty()) pSearch->cut.push_back(why);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.cut;
}

// Each window under `hParent` (pages and their controls) with its rectangle in screen
// coordinates relative to the main window's client area.
std::map<HWND, RECT> Layout(HWND hMain) {
    std::map<HWND, RECT> layout;
    ::EnumChildWindows(
        hMain,
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            auto* pLayout = reinterpret_cast<std::map<HWND, RECT>*>(lParam);
            RECT rect{};
            ::GetWindowRect(hWnd, &rect);
            (*pLayout)[hWnd] = rect;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&layout));
    // Relative to the client area, so that a move of the whole window does not count.
    POINT origin{0, 0};
    ::ClientToScreen(hMain, &origin);
    for (auto& entry : layout) ::OffsetRect(&entry.second, -origin.x, -origin.y);
    return layout;
}

SIZE IconSize(HICON hIcon) {
    ICONINFO info{};
    if (hIcon == nullptr || !::GetIconInfo(hIcon, &info)) return {0, 0};
    BITMAP mask{};
    ::GetObjectW(info.hbmMask, sizeof(mask), &mask);
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    return {mask.bmWidth, info.hbmColor ? mask.bmHeight : mask.bmHeight / 2};
}

// The face that draws the dialogs' font, and whether it is proportional as ＭＳ Ｐゴシック is.
std::wstring DialogFace(HWND hControl, bool& bProportional) {
    HDC hDC = ::GetDC(hControl);
    HGDIOBJ hOld =
        ::SelectObject(hDC, reinterpret_cast<HFONT>(::SendMessageW(hControl, WM_GETFONT, 0, 0)));
    wchar_t face[LF_FACESIZE] = L"";
    ::GetTextFaceW(hDC, LF_FACESIZE, face);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(hDC, &metrics);
    ::SelectObject(hDC, hOld);
    ::ReleaseDC(hControl, hDC);
    bProportional = (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) != 0;  // set: variable pitch
    return face;
}

// The controls of `cut` without the measures: which texts are cut, not by how much.
std::vector<std::wstring> Texts(std::vector<std::wstring> cut) {
    for (std::wstring& line : cut) line = line.substr(0, line.find(L"): ") + 1);
    return cut;
}

std::string Joined(const std::vector<std::wstring>& lines) {
    std::wstring all;
    for (const std::wstring& line : lines) all += line + L"\n";
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, all.c_str(), int(all.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, all.c_str(), int(all.size()), utf8.data(), size, nullptr,
                          nullptr);
    return utf8;
}

}  // namespace

// The manifest the test program carries, as the wizard does, is in force: per-monitor DPI
// awareness and the common controls 6, whose buttons know their ideal size. (Wine reads
// "PerMonitorV2" as per-monitor awareness without telling v2 apart; Windows 10 1703 and later
// give v2.)
TEST_F(WizardTest, LayoutRunsWithTheManifestsSettings) {
    using GetContextFn = HANDLE(WINAPI*)();
    using AwarenessFn = int(WINAPI*)(HANDLE);
    HMODULE hUser = ::GetModuleHandleW(L"user32.dll");
    const auto getContext = reinterpret_cast<GetContextFn>(
        reinterpret_cast<void*>(::GetProcAddress(hUser, "GetThreadDpiAwarenessContext")));
    const auto awareness = reinterpret_cast<AwarenessFn>(
        reinterpret_cast<void*>(::GetProcAddress(hUser, "GetAwarenessFromDpiAwarenessContext")));
    ASSERT_NE(getContext, nullptr);
    ASSERT_NE(awareness, nullptr);
    EXPECT_EQ(awareness(getContext()), 2);  // DPI_AWARENESS_PER_MONITOR_AWARE

    SIZE ideal{};
    EXPECT_TRUE(::SendMessageW(Main().GetDlgItem(IDOK), BCM_GETIDEALSIZE, 0,
                               reinterpret_cast<LPARAM>(&ideal)));
    EXPECT_GT(ideal.cx, 0);
}

// At the scale the display has (96 DPI in the tests' usual Wine prefix, 144 in the one ctest
// runs this suite in again), no text of any step is cut, with every step shown in turn.
TEST_F(WizardTest, LayoutEveryTextIsWholeAtTheDisplaysScale) {
    const UINT dpi = display::WindowDpi(MainHwnd());
    RecordProperty("dpi", static_cast<int>(dpi));
    // The icons of the caption and the taskbar have the sizes of this scale.
    const auto hSmall = reinterpret_cast<HICON>(Main().SendMessage(WM_GETICON, ICON_SMALL));
    const auto hBig = reinterpret_cast<HICON>(Main().SendMessage(WM_GETICON, ICON_BIG));
    EXPECT_EQ(IconSize(hSmall).cx, display::SystemMetric(SM_CXSMICON, dpi));
    EXPECT_EQ(IconSize(hBig).cx, display::SystemMetric(SM_CXICON, dpi));

    bool bProportional = false;
    const std::wstring face = DialogFace(Main().GetDlgItem(IDOK), bProportional);
    std::cout << "display: " << dpi << " DPI, dialog font drawn with " << Joined({face});
    const std::vector<std::wstring> cut = CutTexts(MainHwnd(), dpi);
    if (!bProportional) {
        // Wine without a replacement for ＭＳ Ｐゴシック takes a fixed-pitch face, in which the
        // texts laid out for the proportional font are cut at every scale (the release's .reg
        // file gives Wine a proportional face). LayoutFollowsAChangeOfScale still checks that
        // a change of scale cuts nothing more.
        GTEST_SKIP() << "fixed-pitch dialog font; cut at every scale:\n" << Joined(cut);
    }
    EXPECT_TRUE(cut.empty()) << Joined(cut);
}

// The About box, at the display's scale and moved to one of 200 %: its texts whole, its icon
// drawn for the size of that scale.
TEST_F(WizardTest, LayoutTheAboutBoxIsWholeAtEveryScale) {
    CAboutDlg about;
    ASSERT_TRUE(about.Create(CAboutDlg::IDD, &Main()));
    HWND hAbout = about.GetSafeHwnd();
    const UINT home = display::WindowDpi(hAbout);
    bool bProportional = false;
    DialogFace(::GetDlgItem(hAbout, IDOK), bProportional);
    const std::vector<std::wstring> cutAtHome = CutTexts(hAbout, home);
    if (bProportional) {
        EXPECT_TRUE(cutAtHome.empty()) << Joined(cutAtHome);
    }
    const RECT window = about.GetWindowRect();
    about.SendMessage(WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&window));
    const std::vector<std::wstring> cut = CutTexts(hAbout, 192);
    EXPECT_EQ(Texts(cut), Texts(cutAtHome)) << Joined(cut);

    HWND hIcon = ::FindWindowExW(hAbout, nullptr, L"Static", nullptr);
    ASSERT_NE(hIcon, nullptr);
    EXPECT_EQ(Style(hIcon) & SS_TYPEMASK, SS_ICON);
    const auto hShown = reinterpret_cast<HICON>(::SendMessageW(hIcon, STM_GETICON, 0, 0));
    EXPECT_EQ(IconSize(hShown).cx, display::SystemMetric(SM_CXICON, home));
    ::DestroyWindow(hAbout);
}

// Moving to a monitor of 100 %, 125 %, 150 % and 200 % and back.
TEST_F(WizardTest, LayoutFollowsAChangeOfScale) {
    const UINT home = display::WindowDpi(MainHwnd());
    // Every page has been placed once.
    LoadToStep3({Fixture(L"a.imd", kInstrumentsImd)});
    Click(MainHwnd(), IDC_BUTTON_BACK);
    ExpectStep(2);
    const std::map<HWND, RECT> before = Layout(MainHwnd());
    // What is cut at the display's own scale (nothing, with a proportional font) is all that may
    // be cut at any other.
    const std::vector<std::wstring> cutAtHome = Texts(CutTexts(MainHwnd(), home));

    for (const UINT dpi : {96u, 120u, 144u, 192u, home}) {
        SCOPED_TRACE(dpi);
        // The system asks for the size first, then suggests a rectangle of that size.
        SIZE size{};
        ASSERT_TRUE(Main().SendMessage(WM_GETDPISCALEDSIZE, dpi, reinterpret_cast<LPARAM>(&size)));
        const RECT window = Main().GetWindowRect();
        const RECT suggested{window.left + 10, window.top + 5, window.left + 10 + size.cx,
                             window.top + 5 + size.cy};
        Main().SendMessage(WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                           reinterpret_cast<LPARAM>(&suggested));

        const RECT now = Main().GetWindowRect();
        EXPECT_TRUE(::EqualRect(&now, &suggested)) << "the suggested rectangle is taken";

        // The template's client area, and the frame, buttons and pages inside it.
        RECT client = Main().GetClientRect();
        HWND hFrame = Main().GetDlgItem(IDC_STATIC_FRAME);
        RECT frame{};
        ::GetWindowRect(hFrame, &frame);
        Main().ScreenToClient(frame);
        EXPECT_GT(client.right, frame.right);
        EXPECT_GT(client.bottom, frame.bottom);
        for (int nID : {IDOK, IDC_BUTTON_BACK, IDCANCEL, IDC_BUTTON_RESTART}) {
            RECT button{};
            ::GetWindowRect(Main().GetDlgItem(nID), &button);
            Main().ScreenToClient(button);
            EXPECT_GT(button.top, frame.bottom) << nID;
            EXPECT_LE(button.bottom, client.bottom) << nID;
            EXPECT_LE(button.right, client.right) << nID;
        }
        // Every page covers the frame exactly: both are 297 x 117 dialog units at 7,7.
        for (int nStep : {1, 2, 3}) {
            RECT page{};
            ::GetWindowRect(Page(nStep), &page);
            Main().ScreenToClient(page);
            EXPECT_TRUE(::EqualRect(&page, &frame)) << "step " << nStep;
        }
        const std::vector<CDialog*> pages = VisiblePages(Main());
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0]->GetSafeHwnd(), Page(2));

        // The template's font at the new scale, in every control of the window and the pages.
        ::EnumChildWindows(
            MainHwnd(),
            [](HWND hWnd, LPARAM lParam) -> BOOL {
                if (_wcsicmp(ClassName(hWnd).c_str(), L"#32770") == 0) return TRUE;
                // A frame or a line keeps no font.
                const auto hFont = reinterpret_cast<HFONT>(::SendMessageW(hWnd, WM_GETFONT, 0, 0));
                if (hFont == nullptr) return TRUE;
                LOGFONTW font{};
                ::GetObjectW(hFont, sizeof(font), &font);
                EXPECT_EQ(font.lfHeight, -::MulDiv(9, int(lParam), 72)) << WindowText(hWnd);
                EXPECT_STREQ(font.lfFaceName, L"ＭＳ Ｐゴシック");
                return TRUE;
            },
            static_cast<LPARAM>(dpi));

        const std::vector<std::wstring> cut = CutTexts(MainHwnd(), dpi);
        EXPECT_EQ(Texts(cut), cutAtHome) << Joined(cut);

        const auto hSmall = reinterpret_cast<HICON>(Main().SendMessage(WM_GETICON, ICON_SMALL));
        EXPECT_EQ(IconSize(hSmall).cx, ::MulDiv(16, int(dpi), 96));
    }

    // Back at the first scale, every control is where the dialog manager put it.
    const std::map<HWND, RECT> after = Layout(MainHwnd());
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [hWnd, rect] : before) {
        SCOPED_TRACE(WindowText(hWnd));
        ASSERT_TRUE(after.count(hWnd));
        if (_wcsicmp(ClassName(hWnd).c_str(), L"Static") == 0 &&
            (Style(hWnd) & SS_TYPEMASK) == SS_ETCHEDHORZ) {
            // The static sizes an etched line itself when it is made: only its corner counts.
            EXPECT_EQ(after.at(hWnd).left, rect.left);
            EXPECT_EQ(after.at(hWnd).top, rect.top);
            continue;
        }
        EXPECT_TRUE(::EqualRect(&after.at(hWnd), &rect))
            << after.at(hWnd).left << "," << after.at(hWnd).top << " " << after.at(hWnd).right
            << "," << after.at(hWnd).bottom << " instead of " << rect.left << "," << rect.top << " "
            << rect.right << "," << rect.bottom;
    }

    // The wizard still works at the end: on to step 3 and back.
    ExpectStep(2);
    Click(MainHwnd(), IDOK);
    ExpectStep(3);
    Click(MainHwnd(), IDC_BUTTON_BACK);
    ExpectStep(2);
}

namespace {

RECT ClientRectOf(HWND hDialog, int nID) {
    RECT rect{};
    ::GetWindowRect(::GetDlgItem(hDialog, nID), &rect);
    ::MapWindowPoints(nullptr, hDialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

bool Inside(const RECT& inner, const RECT& outer) {
    RECT both{};
    ::IntersectRect(&both, &inner, &outer);
    return ::EqualRect(&both, &inner) != FALSE;
}

// The window of the tree laid out for its size: the tree fills it above the Close button and the
// note, every control inside the client area, the button at the tree's right edge.
void ExpectTreeLayout(HWND hWindow) {
    RECT client{};
    ::GetClientRect(hWindow, &client);
    const RECT tree = ClientRectOf(hWindow, IDC_TREE_MODULE);
    const RECT close = ClientRectOf(hWindow, IDOK);
    const RECT note = ClientRectOf(hWindow, IDC_STATIC_MARKED);
    for (const RECT& rect : {tree, close, note}) EXPECT_TRUE(Inside(rect, client));
    EXPECT_LE(tree.bottom, close.top);
    EXPECT_LE(tree.bottom, note.top);
    EXPECT_LE(note.right, close.left);
    EXPECT_EQ(close.right, tree.right);
    // Dialog units rounded to pixels may differ by one.
    EXPECT_NEAR(client.right - tree.right, tree.left, 1) << "the same margin right and left";
}

int VisibleRows(HWND hWindow) {
    HWND hTree = ::GetDlgItem(hWindow, IDC_TREE_MODULE);
    RECT rect{};
    ::GetClientRect(hTree, &rect);
    const LRESULT height = ::SendMessageW(hTree, TVM_GETITEMHEIGHT, 0, 0);
    return height > 0 ? static_cast<int>(rect.bottom / height) : 0;
}

}  // namespace

// The tree's window at the display's scale: inside the screen's work area, a few dozen rows high
// where the screen has the room (else as high as the screen), its texts whole; resized, and moved
// to a monitor of 200 %, it lays itself out again for its size.
TEST_F(WizardTest, LayoutTheTreeFitsTheScreenAndFollowsItsSize) {
    LoadToStep2({Fixture(L"a.imd", kInstrumentsImd)});
    Click(Page(2), IDC_BUTTON_VIEW);
    HWND hWindow = Main().GetModuleTree().GetSafeHwnd();
    ASSERT_NE(hWindow, nullptr);
    const UINT home = display::WindowDpi(hWindow);

    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(
        ::GetMonitorInfoW(::MonitorFromWindow(hWindow, MONITOR_DEFAULTTONEAREST), &monitor));
    RECT window{};
    ::GetWindowRect(hWindow, &window);
    EXPECT_TRUE(Inside(window, monitor.rcWork)) << "the window lies partly outside the work area";
    ExpectTreeLayout(hWindow);
    const bool bFullHeight =
        window.bottom - window.top == monitor.rcWork.bottom - monitor.rcWork.top;
    EXPECT_GE(VisibleRows(hWindow), bFullHeight ? 18 : 24)
        << (bFullHeight ? "as high as the screen" : "");
    bool bProportional = false;
    DialogFace(::GetDlgItem(hWindow, IDOK), bProportional);
    if (bProportional) {
        const std::vector<std::wstring> cut = CutTexts(hWindow, home);
        EXPECT_TRUE(cut.empty()) << Joined(cut);
    }

    MINMAXINFO limits{};
    ::SendMessageW(hWindow, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_GT(limits.ptMinTrackSize.y, 0) << "a smallest size";
    for (const SIZE size :
         {SIZE{limits.ptMinTrackSize.x, limits.ptMinTrackSize.y}, SIZE{900, 700}, SIZE{400, 300}}) {
        SCOPED_TRACE(size.cx);
        ::SetWindowPos(hWindow, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        ExpectTreeLayout(hWindow);
    }

    // The size a monitor of 200 % asks for keeps the client area the user gave, scaled.
    RECT client{};
    ::GetClientRect(hWindow, &client);
    SIZE scaled{};
    ASSERT_TRUE(
        ::SendMessageW(hWindow, WM_GETDPISCALEDSIZE, 192, reinterpret_cast<LPARAM>(&scaled)));
    ::GetWindowRect(hWindow, &window);
    const RECT suggested{window.left, window.top, window.left + scaled.cx, window.top + scaled.cy};
    ::SendMessageW(hWindow, WM_DPICHANGED, MAKEWPARAM(192, 192),
                   reinterpret_cast<LPARAM>(&suggested));
    RECT after{};
    ::GetClientRect(hWindow, &after);
    EXPECT_NEAR(after.right, client.right * 192 / static_cast<LONG>(home), 2);
    // Wine draws the frame at the display's own scale, not at the one the window was told of:
    // the client area takes what the frame at 200 % would have taken.
    EXPECT_GE(after.bottom, client.bottom * 192 / static_cast<LONG>(home) - 2);
    ExpectTreeLayout(hWindow);
    const LRESULT font = ::SendMessageW(::GetDlgItem(hWindow, IDOK), WM_GETFONT, 0, 0);
    LOGFONTW logFont{};
    ::GetObjectW(reinterpret_cast<HFONT>(font), sizeof(logFont), &logFont);
    EXPECT_EQ(logFont.lfHeight, -::MulDiv(9, 192, 72)) << "the font of 200 %";
}

// The list of definitions on step 2, at the display's scale and on monitors of other scales: each
// item whole, its box drawn for the scale.
TEST_F(WizardTest, LayoutTheListOfDefinitionsFollowsAChangeOfScale) {
    const UINT home = display::WindowDpi(MainHwnd());
    LoadToStep2({Fixture(L"synths.ins", kTwoSynthsIns)});
    HWND hList = ::GetDlgItem(Page(2), IDC_LIST_DEFINITIONS);
    ASSERT_TRUE(::IsWindowVisible(hList));
    ASSERT_EQ(::SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0), 2);
    std::vector<int> boxes;
    for (const UINT dpi : {home, 96u, 144u, 192u, home}) {
        SCOPED_TRACE(dpi);
        if (!boxes.empty()) {  // the first look is at the scale the wizard starts at
            SIZE size{};
            ASSERT_TRUE(
                Main().SendMessage(WM_GETDPISCALEDSIZE, dpi, reinterpret_cast<LPARAM>(&size)));
            const RECT window = Main().GetWindowRect();
            const RECT suggested{window.left, window.top, window.left + size.cx,
                                 window.top + size.cy};
            Main().SendMessage(WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                               reinterpret_cast<LPARAM>(&suggested));
        }
        EXPECT_EQ(CutText(hList, dpi), L"");
        int cx = 0;
        int cy = 0;
        ::ImageList_GetIconSize(
            reinterpret_cast<HIMAGELIST>(::SendMessageW(hList, LVM_GETIMAGELIST, LVSIL_STATE, 0)),
            &cx, &cy);
        boxes.push_back(cy);
    }
    // The boxes grow and shrink with the scale, and come back to their first size.
    EXPECT_LT(boxes[1], boxes[2]);
    EXPECT_LT(boxes[2], boxes[3]);
    EXPECT_EQ(boxes[4], boxes[0]);
    ExpectStep(2);
}

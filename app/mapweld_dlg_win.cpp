#include "app/mapweld_dlg_win.h"

#include <iterator>
#include <string>

#include "app/about_dlg_win.h"
#include "convert/conversion.h"
#include "export/export.h"
#include "wingui/display_win.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/template_path.h"
#include "wingui/msgbox_win.h"
#include "platform/wide_win.h"
#include "res/messages.h"
#include "res/outcome_messages.h"
#include "steps/details_dlg_win.h"

namespace {

// Posted by OnInitDialog: the template is checked once the window is on the screen.
constexpr UINT WM_CHECK_TEMPLATE = WM_APP + 1;

// How the wizard reads imd files: Shift-JIS, with UTF-8 saved without a byte-order mark
// recognised. The module's names are then Shift-JIS text.
constexpr mapweld::TextOptions kWizardText{mapweld::kShiftJisCodePage, true};

}  // namespace

CMapweldDlg* GetMainDlg() {
    static CMapweldDlg dlg;
    return &dlg;
}

CMapweldDlg::CMapweldDlg(CWnd* pParent)
    : CDialog(IDD, pParent),
      m_hIcon(::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME))) {}

CMapweldDlg::~CMapweldDlg() {
    CloseModuleTree();
    m_conversion.module.reset();
}

void CMapweldDlg::DiscardModule() {
    CloseModuleTree();
    m_conversion.module.reset();
}

void CMapweldDlg::CloseModuleTree() {
    m_moduleTree.Close();
    m_moduleTree.ForgetTypedNames();
    m_pView.reset();
}

void CMapweldDlg::ShowModuleTree() {
    if (!m_conversion.module) return;
    if (!m_pView) {
        m_pView = std::make_unique<mapweld::CModuleView>(*m_conversion.module, m_viewPages);
    }
    m_moduleTree.Open(this, *m_pView);
}

void CMapweldDlg::ShowTypedNames(const std::wstring& name, const std::wstring& folder) {
    m_moduleTree.SetTypedNames(name, folder);
}

BOOL CMapweldDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    // The About box is offered in the system menu.
    if (HMENU hSysMenu = ::GetSystemMenu(m_hWnd, FALSE)) {
        wchar_t text[256] = L"";
        if (::LoadStringW(::GetModuleHandleW(nullptr), IDS_ABOUTBOX, text, 256) > 0) {
            ::AppendMenuW(hSysMenu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuW(hSysMenu, MF_STRING, IDM_ABOUTBOX, text);
        }
    }

    // The caption and the taskbar take icon 128 at the sizes this monitor's scale needs.
    m_icons.Set(m_hWnd, IDR_MAINFRAME, display::WindowDpi(m_hWnd));

    // The page templates lack the visible style: all three start hidden.
    m_stepImd.Create(CStepImdDlg::IDD, this);
    m_stepOption.Create(CStepOptionDlg::IDD, this);
    m_stepOutput.Create(CStepOutputDlg::IDD, this);
    ShowStep(&m_stepImd);
    PostMessage(m_hWnd, WM_CHECK_TEMPLATE, 0, 0);
    return TRUE;
}

namespace {

// Why template.xml at `path` could not be used, in Japanese where the program words it itself.
std::wstring TemplateWhy(const std::wstring& path, const std::string& reason) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return mapweld::Utf8ToWide(msg::why::kTemplateMissing);
    const bool bEmpty = !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                        data.nFileSizeHigh == 0 && data.nFileSizeLow == 0;
    if (reason.empty() || bEmpty) return mapweld::Utf8ToWide(msg::why::kTemplateEmpty);
    return mapweld::Utf8ToWide(reason);
}

// The names the place words of the export's report stand for, in the order of NamePlace.
std::wstring PlaceWord(const char* what) {
    static const char* const kWhat[] = {"module name", "folder", "map name", "bank name",
                                        "key name"};
    for (size_t i = 0; i < std::size(kWhat); ++i) {
        if (std::string(what) == kWhat[i]) return mapweld::Utf8ToWide(msg::why::kPlaceWords[i]);
    }
    return mapweld::Utf8ToWide(what);
}

}  // namespace

void CMapweldDlg::CheckTemplate() {
    const std::string path = mapweld::DefaultTemplatePath();
    std::string bytes;
    std::string reason;
    if (mapweld::ReadWholeFile(path, bytes, reason) && !bytes.empty()) return;
    const std::wstring widePath = mapweld::Utf8ToWide(path);
    AfxMessageBox(mapweld::Utf8ToWide(msg::kTemplateUnreadable) + L"\n\n" + widePath + L": " +
                  TemplateWhy(widePath, reason) + L"\n\n" +
                  mapweld::Utf8ToWide(msg::why::kTemplateAtStart));
}

bool CMapweldDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_SYSCOMMAND:
            result = 0;
            return OnSysCommand(static_cast<UINT>(wParam), lParam);
        case WM_PAINT:
            result = 0;
            return OnPaint();
        case WM_QUERYDRAGICON:
            result = reinterpret_cast<LRESULT>(OnQueryDragIcon());
            return true;
        case WM_CHECK_TEMPLATE:
            CheckTemplate();
            result = 0;
            return true;
        default:
            return CDialog::OnMessage(message, wParam, lParam, result);
    }
}

bool CMapweldDlg::OnCommand(UINT nID, UINT nCode, HWND hControl) {
    if (nCode == BN_CLICKED && nID == IDC_BUTTON_BACK) {
        OnBack();
        return true;
    }
    if (nCode == BN_CLICKED && nID == IDC_BUTTON_RESTART) {
        OnRestart();
        return true;
    }
    return CDialog::OnCommand(nID, nCode, hControl);
}

bool CMapweldDlg::OnSysCommand(UINT nID, LPARAM) {
    if ((nID & 0xFFF0) != IDM_ABOUTBOX) return false;
    CAboutDlg dlgAbout;
    dlgAbout.DoModal();
    return true;
}

bool CMapweldDlg::OnPaint() {
    if (!::IsIconic(m_hWnd)) return false;
    PAINTSTRUCT ps;
    HDC hDC = ::BeginPaint(m_hWnd, &ps);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(hDC), 0);
    const int cxIcon = ::GetSystemMetrics(SM_CXICON);
    const int cyIcon = ::GetSystemMetrics(SM_CYICON);
    const RECT rect = GetClientRect();
    const int x = (rect.right - rect.left - cxIcon + 1) / 2;
    const int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
    ::DrawIcon(hDC, x, y, m_hIcon);
    ::EndPaint(m_hWnd, &ps);
    return true;
}

void CMapweldDlg::ShowStep(CWnd* pStep) {
    RECT frame{};
    ::GetWindowRect(GetDlgItem(IDC_STATIC_FRAME), &frame);
    ScreenToClient(frame);

    CWnd* pPrevious = nullptr;
    for (HWND hChild = GetWindow(GW_CHILD); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
        auto* pDialog = dynamic_cast<CDialog*>(FromHandlePermanent(hChild));
        if (pDialog != nullptr && (pDialog->GetStyle() & WS_VISIBLE)) {
            pDialog->ShowWindow(SW_HIDE);
            pPrevious = pDialog;
        }
    }
    pStep->SetWindowPos(HWND_TOP, frame.left, frame.top, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    // Back on step 1 nothing typed is stored: the record's name and folder are those that would
    // be written. (Step 3 follows step 2's Next, which stored what the tree shows.)
    if (pStep == &m_stepImd) m_moduleTree.ForgetTypedNames();
    GetCurrentStep()->OnStepActivate(pPrevious);
    // The keyboard follows the page: hiding a page takes the focus away from its controls, and
    // a focus left on the main window or on a hidden control would send the keys nowhere or
    // into the hidden page.
    FocusFirstControl(pStep);
}

void CMapweldDlg::FocusFirstControl(CWnd* pStep) {
    HWND hFirst = ::GetNextDlgTabItem(pStep->GetSafeHwnd(), nullptr, FALSE);
    if (hFirst == nullptr || !::IsChild(pStep->GetSafeHwnd(), hFirst))
        hFirst = ::GetNextDlgTabItem(m_hWnd, nullptr, FALSE);
    // Through the dialog manager, so that the default button follows the focus and an edit's
    // text is selected, ready to be typed over.
    if (hFirst != nullptr) SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hFirst), TRUE);
}

CStepEvent* CMapweldDlg::GetCurrentStep() {
    for (HWND hChild = GetWindow(GW_CHILD); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
        auto* pDialog = dynamic_cast<CDialog*>(FromHandlePermanent(hChild));
        if (pDialog == nullptr || !(pDialog->GetStyle() & WS_VISIBLE)) continue;
        // The first visible dialog decides.
        if (auto* pStep = dynamic_cast<CStepEvent*>(pDialog)) return pStep;
        break;
    }
    static CStepEvent nothing;
    return &nothing;
}

void CMapweldDlg::EnableNavButtons(bool bBack, bool bNext) {
    EnableNavButton(IDC_BUTTON_BACK, bBack);
    EnableNavButton(IDOK, bNext);
}

void CMapweldDlg::EnableNavButton(int nID, bool bEnable) {
    HWND hButton = GetDlgItem(nID);
    // A disabled window loses the focus to nobody, and then no key reaches the wizard: the
    // focus moves on to the next control first.
    if (!bEnable && hButton != nullptr && ::GetFocus() == hButton)
        SendMessage(WM_NEXTDLGCTL, 0, FALSE);
    ::EnableWindow(hButton, bEnable);
}

void CMapweldDlg::OnOK() { GetCurrentStep()->OnStepNext(); }

void CMapweldDlg::OnBack() { GetCurrentStep()->OnStepBack(); }

void CMapweldDlg::OnRestart() {
    CloseModuleTree();
    m_stepImd.OnClear();
    m_stepOption.ForgetFiles();
    ShowStep(&m_stepImd);
}

CWnd* CMapweldDlg::GetStep(EStep step) {
    switch (step) {
        case EStep::Imd:
            return &m_stepImd;
        case EStep::Option:
            return &m_stepOption;
        case EStep::Output:
            break;
    }
    return &m_stepOutput;
}

std::vector<std::wstring> CMapweldDlg::GetLoadFailures() const { return m_loadNotes.FailedFiles(); }

std::vector<std::wstring> CMapweldDlg::GetLoadDetails() const {
    std::vector<std::wstring> lines = m_loadNotes.Details();
    lines.insert(lines.end(), m_checkDetails.begin(), m_checkDetails.end());
    return lines;
}

void CMapweldDlg::SetCheckDetails(std::vector<std::wstring> lines) {
    m_checkDetails = std::move(lines);
}

mapweld::ConversionResult CMapweldDlg::ConvertFiles(const std::vector<std::wstring>& paths,
                                                    const std::vector<std::string>& definitions) {
    CWaitCursor wait;
    std::vector<std::string> files;
    for (const std::wstring& path : paths) files.push_back(mapweld::WideToUtf8(path));
    // The names are typed, and the output chosen, in the next steps; the files and the choice of
    // their definitions are what the conversion reads now.
    mapweld::ConversionOptions options;
    options.text = kWizardText;
    options.templatePath = mapweld::DefaultTemplatePath();
    options.instruments = definitions;
    return mapweld::Convert(files, options);
}

void CMapweldDlg::TakeConversion(mapweld::ConversionResult& conversion, bool bLoaded) {
    // The tree shows the record that goes: it closes first.
    CloseModuleTree();
    m_conversion = std::move(conversion);
    m_viewPages = mapweld::ViewCodePages(m_conversion);
    m_loadNotes = CLoadNotes();
    m_checkDetails.clear();
    m_loadNotes.Take(m_loadedPaths, m_conversion, bLoaded);
}

bool CMapweldDlg::LoadImdFiles(const std::vector<std::wstring>& paths) {
    mapweld::ConversionResult conversion = ConvertFiles(paths, {});
    m_loadedPaths = paths;
    m_chosenDefinitions.clear();
    const bool bLoaded = conversion.loaded;  // false when the load stopped at the size limit
    TakeConversion(conversion, bLoaded);
    return bLoaded;
}

bool CMapweldDlg::ChooseDefinitions(const std::vector<std::string>& names,
                                    std::vector<std::wstring>& failures) {
    failures.clear();
    if (names == m_chosenDefinitions) return true;
    mapweld::ConversionResult conversion = ConvertFiles(m_loadedPaths, names);
    if (!conversion.loaded) {
        // The record, its definitions and its details stay those of the choice before.
        CLoadNotes notes;
        notes.Take(m_loadedPaths, conversion, false);
        failures = notes.FailedFiles();
        return false;
    }
    m_chosenDefinitions = names;
    TakeConversion(conversion, true);
    return true;
}

std::vector<std::wstring> CMapweldDlg::QuestionMarkLines() const {
    std::vector<std::wstring> lines = m_loadNotes.LostOnReading();
    const std::wstring encoding = mapweld::Utf8ToWide(m_conversion.plan.encoding.Name());
    for (const mapweld::Finding& found : m_conversion.findings) {
        if (found.kind != mapweld::FindingKind::NameNotWritable) continue;
        lines.push_back(PlaceWord(found.what.c_str()) + L"\u300C" +
                        mapweld::Utf8ToWide(ShownName(found.name, m_conversion.namesCodePage)) +
                        L"\u300D: " + mapweld::Utf8ToWide(msg::why::kUnconvertibleBefore) +
                        encoding + mapweld::Utf8ToWide(msg::why::kUnconvertibleMiddle) +
                        ShownCharacters(found.characters) +
                        mapweld::Utf8ToWide(msg::why::kUnconvertibleAfter));
    }
    return lines;
}

bool CMapweldDlg::ReadyToExport(size_t nNameRoom, std::wstring& strProposed) {
    // The record carries the names of step 2: the plan applies none.
    mapweld::ConversionOptions options;
    options.text = kWizardText;
    options.templatePath = mapweld::DefaultTemplatePath();
    options.fileNameRoom = nNameRoom;
    options.fileNameLength = mapweld::Utf16Length;
    {
        CWaitCursor wait;
        mapweld::PlanModule(m_conversion, options);
    }
    const ExportResult& result = m_conversion.plan;
    if (result.outcome != ExportOutcome::Written) {
        ReportExportFailure(result, std::wstring());
        return false;
    }
    strProposed = mapweld::Utf8ToWide(m_conversion.proposedFileName);
    // What the load lost is in the details already; what the template's encoding lacks is added.
    std::vector<std::wstring> lines = QuestionMarkLines();
    m_checkDetails.assign(lines.begin() + m_loadNotes.LostOnReading().size(), lines.end());
    if (lines.empty()) return true;
    const std::wstring text = mapweld::Utf8ToWide(msg::why::kQuestionMarksInFile) + L"\n\n" +
                              BoxLines(lines, mapweld::Utf8ToWide(msg::why::kAllInDetails)) +
                              L"\n" + mapweld::Utf8ToWide(msg::why::kQuestionMarksAsk);
    // No stays: Enter writes nothing.
    return AfxMessageBox(text, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
}

void CMapweldDlg::ReportExportFailure(const ExportResult& result, const std::wstring& strOutput) {
    std::wstring text = mapweld::Utf8ToWide(msg::ForOutcome(result.outcome));
    switch (result.outcome) {
        case ExportOutcome::Written:
            return;
        case ExportOutcome::TemplateUnreadable: {
            const std::wstring path = mapweld::Utf8ToWide(m_conversion.templatePath);
            text += L"\n\n" + path + L": " + TemplateWhy(path, result.reason);
            break;
        }
        case ExportOutcome::DestinationNotOpened:
        case ExportOutcome::WriteFailed:
            // The path and the system's own reason, as the command line gives them.
            text += L"\n\n" + strOutput;
            if (!result.reason.empty()) text += L": " + mapweld::Utf8ToWide(result.reason);
            break;
        case ExportOutcome::TooLarge:
            break;
    }
    AfxMessageBox(text, MB_OK);
}

void CMapweldDlg::Export(const std::wstring& strPath) {
    ExportResult result;
    {
        CWaitCursor wait;
        result = ::Export(*m_conversion.module, m_conversion.namesCodePage,
                          m_conversion.templatePath, mapweld::WideToUtf8(strPath));
    }
    if (result.outcome != ExportOutcome::Written) {
        ReportExportFailure(result, strPath);
        return;
    }
    AfxMessageBox(mapweld::Utf8ToWide(msg::kWritten), MB_ICONINFORMATION);
}

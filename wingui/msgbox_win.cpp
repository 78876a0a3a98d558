/*
 * Shows message boxes with a common caption and owner, adding an icon where the caller named none.
 * The finished values go to the installed hook or, without one, to the system.
 */
#include "wingui/msgbox_win.h"

#include <vector>

#include "wingui/wnd_win.h"

namespace {

MessageBoxHook g_messageBoxHook = nullptr;

std::wstring ExecutableTitle() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        // A path that doesn't fit is reported as the full buffer size, so only a smaller length
        // proves it whole.
        if (length < buffer.size()) {
            std::wstring path(buffer.data(), length);
            // Without a separator, npos + 1 wraps to 0 and nothing is erased. "C:\x\tool.v2.exe"
            // ends up as "tool.v2".
            path.erase(0, path.find_last_of(L"\\/:") + 1);
            const size_t dot = path.rfind(L'.');
            if (dot != std::wstring::npos) path.erase(dot);
            return path;
        }
        buffer.resize(buffer.size() * 2);  // a long path was cut: ask again with more room
    }
}

}  // namespace

const std::wstring& AfxGetAppTitle() {
    static const std::wstring title = ExecutableTitle();
    return title;
}

int AfxMessageBox(const std::wstring& text, UINT nType) {
    if ((nType & MB_ICONMASK) == 0) {
        const UINT buttons = nType & MB_TYPEMASK;
        nType |=
            (buttons == MB_OK || buttons == MB_OKCANCEL) ? MB_ICONEXCLAMATION : MB_ICONQUESTION;
    }
    HWND hOwner = AfxGetMainHwnd();
    // MessageBoxW fails on a destroyed owner, so the box is then shown without one.
    if (hOwner != nullptr && !::IsWindow(hOwner)) hOwner = nullptr;
    if (g_messageBoxHook != nullptr) return g_messageBoxHook(hOwner, text, AfxGetAppTitle(), nType);
    return ::MessageBoxW(hOwner, text.c_str(), AfxGetAppTitle().c_str(), nType);
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    const MessageBoxHook previous = g_messageBoxHook;
    g_messageBoxHook = hook;
    return previous;
}

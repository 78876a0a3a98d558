// The application message box, with a seam for tests.
#pragma once

#include <windows.h>

#include <string>

// The application's title: the executable's file name without folder and extension. Every
// message box of the program carries it as its caption.
const std::wstring& AfxGetAppTitle();

// Shows `text` in a modal box owned by the application's main window, captioned with the
// application's title. A box asked for without an icon gets the warning icon when it has only
// OK (or OK and Cancel), else the question icon. Returns the button that closed it.
int AfxMessageBox(const std::wstring& text, UINT nType = MB_OK);

// Stands in for the system's box: receives exactly what the box would be given (owner, text,
// caption and the type with its icon) and returns the button. Null restores the real box.
using MessageBoxHook = int (*)(HWND hOwner, const std::wstring& text, const std::wstring& caption,
                               UINT nType);
// Returns the hook that was set before.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

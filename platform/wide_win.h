// UTF-8 <-> UTF-16 for the wide-character API. Paths and the system's messages travel through
// the core as UTF-8 on Windows and meet the system as UTF-16 only here.
#pragma once

#include <string>
#include <string_view>

namespace mapweld {

// Ill-formed input never fails: each bad UTF-8 sequence becomes U+FFFD, and each unpaired
// surrogate becomes U+FFFD in UTF-8.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

}  // namespace mapweld

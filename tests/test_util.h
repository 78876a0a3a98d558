// Small helpers shared by the test suites: temporary folders, whole-file reads and writes, and the
// XML well-formedness check with libxml2's xmllint.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "model/module_def.h"

namespace testutil {

namespace fs = std::filesystem;

// The bank at `index` of a slot, walked to from the first (the model reads a slot only front to
// back); null past the last.
inline const CBank* BankAt(const CPC& slot, int index) {
    for (const CBank& bank : slot) {
        if (index-- == 0) return &bank;
    }
    return nullptr;
}

// A fresh folder removed with everything in it at the end of the test.
class TempDir {
  public:
    TempDir() {
        static std::atomic<int> counter{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        m_path = fs::temp_directory_path() /
                 ("mapweld-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        fs::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ignored;
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return m_path; }
    // The path of a file in the folder, as the core takes paths (UTF-8 on Windows).
    std::string File(const std::string& name) const {
        return (m_path / fs::u8path(name)).u8string();
    }

  private:
    fs::path m_path;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(fs::u8path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(fs::u8path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True when the file or device can be opened for reading. Under Wine, the system's devices
// (Z:\dev\zero) open but have no attributes, so std::filesystem::exists does not find them.
inline bool CanOpen(const std::string& path) {
    return std::ifstream(fs::u8path(path), std::ios::binary).is_open();
}

// A file of the source tree (fixtures, examples, res/template.xml).
inline std::string SourceFile(const std::string& relative) {
    const char* root = std::getenv("MAPWELD_SOURCE_DIR");
    return (fs::u8path(root ? root : ".") / fs::u8path(relative)).u8string();
}

// Text as UTF-16 bytes, little- or big-endian, without and with a byte-order mark.
inline std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
    std::string bytes;
    for (char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}
inline std::string Utf16File(std::u16string_view text, bool bigEndian) {
    return (bigEndian ? "\xFE\xFF" : "\xFF\xFE") + Utf16Bytes(text, bigEndian);
}

// True when xmllint reads the file as well-formed XML. Where xmllint cannot run (the Windows
// build under Wine), the check is left to the native run of the same test.
inline bool WellFormedXml(const std::string& path, std::string* skipped = nullptr) {
#ifdef _WIN32
    if (skipped) *skipped = "xmllint runs in the native build";
    (void)path;
    return true;
#else
    (void)skipped;
    const std::string command = "xmllint --noout '" + path + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
#endif
}

// The string value of an XPath expression over the file, as libxml2 (xmllint) reads it. False
// where xmllint cannot run (the Windows build under Wine): the native run of the same test checks.
inline bool XPathString(const std::string& path, const std::string& expression,
                        std::string& value) {
#ifdef _WIN32
    (void)path;
    (void)expression;
    (void)value;
    return false;
#else
    const std::string command =
        "xmllint --xpath 'string(" + expression + ")' '" + path + "' 2>/dev/null";
    value.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) value.append(buffer, n);
    if (!value.empty() && value.back() == '\n') value.pop_back();  // xmllint ends with a line end
    return pclose(pipe) == 0;
#endif
}

}  // namespace testutil

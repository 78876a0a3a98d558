// The resources of the built programs, read back from mapweld.exe and mapweld-cli.exe with the
// system's own resource and version functions: the manifest each carries, the version resource in
// Japanese and English, and the icon sizes of the wizard.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

std::wstring Widen(const std::string& utf8) {
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), size);
    return wide;
}

std::wstring BuiltProgram(const char* name) {
    const char* dir = std::getenv("MAPWELD_BUILD_DIR");
    return Widen(std::string(dir ? dir : ".") + "\\" + name);
}

// A program's resources, without running it.
struct Module {
    explicit Module(const std::wstring& path)
        : hModule(::LoadLibraryExW(path.c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~Module() {
        if (hModule) ::FreeLibrary(hModule);
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // The bytes of resource (type, id) in whatever language it has; empty when it is missing.
    std::string Resource(LPCWSTR type, UINT nID) const {
        HRSRC hInfo = ::FindResourceW(hModule, MAKEINTRESOURCEW(nID), type);
        if (hInfo == nullptr) return {};
        HGLOBAL hData = ::LoadResource(hModule, hInfo);
        const void* data = hData ? ::LockResource(hData) : nullptr;
        if (data == nullptr) return {};
        return std::string(static_cast<const char*>(data), ::SizeofResource(hModule, hInfo));
    }

    HMODULE hModule;
};

// ---- Manifests ----

// Words of the manifest that must be there, and words that must not.
struct ManifestRow {
    const char* program;
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

const std::vector<std::string> kEveryProgram = {
    // No elevation prompt.
    R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
    // Windows 7, 8, 8.1 and 10/11 are systems the programs were made for.
    R"(<supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>)",
    R"(<supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"/>)",
    R"(<supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>)",
    R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)",
    // Paths beyond 260 characters where the system allows them.
    R"(<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>)",
};
const std::vector<std::string> kWizardOnly = {
    // Visual styles.
    R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")",
    R"(publicKeyToken="6595b64144ccf1df")",
    // Per-monitor DPI (v2), and the system's DPI where that is unknown.
    R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, System</dpiAwareness>)",
    R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true</dpiAware>)",
};

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Resources, EachProgramCarriesItsManifest) {
    const ManifestRow rows[] = {
        {"mapweld.exe", Joined(kEveryProgram, kWizardOnly), {}},
        // A console program: no windows to style or scale.
        {"mapweld-cli.exe", kEveryProgram, {"Common-Controls", "dpiAware"}},
    };
    for (const ManifestRow& row : rows) {
        SCOPED_TRACE(row.program);
        Module module(BuiltProgram(row.program));
        ASSERT_NE(module.hModule, nullptr);
        // The loader reads the manifest with id 1 of an executable.
        const std::string manifest = module.Resource(RT_MANIFEST, 1);
        ASSERT_FALSE(manifest.empty());
        EXPECT_EQ(manifest.rfind(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)", 0),
                  0u);
        EXPECT_NE(manifest.find("</assembly>"), std::string::npos);
        for (const std::string& word : row.present)
            EXPECT_NE(manifest.find(word), std::string::npos) << "missing: " << word;
        for (const std::string& word : row.absent)
            EXPECT_EQ(manifest.find(word), std::string::npos) << "present: " << word;
        EXPECT_TRUE(module.Resource(RT_MANIFEST, 2).empty()) << "a second manifest";
    }
}

// ---- Version resource ----

struct VersionInfo {
    explicit VersionInfo(const std::wstring& path) {
        DWORD handle = 0;
        const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &handle);
        if (size == 0) return;
        data.resize(size);
        if (!::GetFileVersionInfoW(path.c_str(), 0, size, data.data())) data.clear();
    }
    // A value of a StringFileInfo block ("041104b0\\ProductName"); "(none)" when missing.
    std::wstring String(const std::wstring& block, const wchar_t* name) const {
        const std::wstring query = L"\\StringFileInfo\\" + block + L"\\" + name;
        void* value = nullptr;
        UINT length = 0;
        if (data.empty() || !::VerQueryValueW(data.data(), query.c_str(), &value, &length) ||
            value == nullptr)
            return L"(none)";
        std::wstring text(static_cast<const wchar_t*>(value), length);
        while (!text.empty() && text.back() == L'\0') text.pop_back();
        return text;
    }

    std::vector<char> data;
};

TEST(Resources, EachProgramCarriesTheVersionInJapaneseAndEnglish) {
    const std::wstring version = Widen(MAPWELD_VERSION);
    const std::wstring copyright = L"Copyright (C) 2026 mapweld";
    const struct {
        const char* program;
        const wchar_t* block;
        std::string description;
    } rows[] = {
        {"mapweld.exe", L"041104b0", "imdファイル→Velmar音源定義ファイルコンバータ"},
        {"mapweld.exe", L"040904b0", "imd file to Velmar module definition converter"},
        {"mapweld-cli.exe", L"041104b0",
         "imdファイル→Velmar音源定義ファイルコンバータ（コマンドライン版）"},
        {"mapweld-cli.exe", L"040904b0",
         "imd file to Velmar module definition converter (command line)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.program) + " " +
                     (row.block[3] == L'1' ? "Japanese" : "English"));
        VersionInfo info(BuiltProgram(row.program));
        ASSERT_FALSE(info.data.empty());
        EXPECT_EQ(info.String(row.block, L"ProductName"), L"mapweld");
        EXPECT_EQ(info.String(row.block, L"ProductVersion"), version);
        EXPECT_EQ(info.String(row.block, L"FileVersion"), version);
        EXPECT_EQ(info.String(row.block, L"FileDescription"), Widen(row.description));
        EXPECT_EQ(info.String(row.block, L"LegalCopyright"), copyright);
        EXPECT_EQ(info.String(row.block, L"OriginalFilename"), Widen(row.program));

        // The numbers Explorer shows in the Details tab, and the two languages offered.
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(
            ::VerQueryValueW(info.data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
        ASSERT_NE(fixed, nullptr);
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        const DWORD ms = MAKELONG(MAPWELD_VERSION_MINOR, MAPWELD_VERSION_MAJOR);
        const DWORD ls = MAKELONG(0, MAPWELD_VERSION_PATCH);
        EXPECT_EQ(fixed->dwFileVersionMS, ms);
        EXPECT_EQ(fixed->dwFileVersionLS, ls);
        EXPECT_EQ(fixed->dwProductVersionMS, ms);
        EXPECT_EQ(fixed->dwProductVersionLS, ls);
        EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

        WORD* translations = nullptr;
        ASSERT_TRUE(::VerQueryValueW(info.data.data(), L"\\VarFileInfo\\Translation",
                                     reinterpret_cast<void**>(&translations), &length));
        ASSERT_EQ(length, 8u);
        EXPECT_EQ(translations[0], 0x0411);
        EXPECT_EQ(translations[1], 1200);
        EXPECT_EQ(translations[2], 0x0409);
        EXPECT_EQ(translations[3], 1200);
    }
}

// ---- Icons ----

#pragma pack(push, 2)
struct GroupIconEntry {
    BYTE bWidth;
    BYTE bHeight;
    BYTE bColorCount;
    BYTE bReserved;
    WORD wPlanes;
    WORD wBitCount;
    DWORD dwBytesInRes;
    WORD nId;
};
struct GroupIconHeader {
    WORD idReserved;
    WORD idType;
    WORD idCount;
};
#pragma pack(pop)

SIZE IconSize(HICON hIcon) {
    ICONINFO info{};
    if (!::GetIconInfo(hIcon, &info)) return {0, 0};
    BITMAP mask{};
    ::GetObjectW(info.hbmMask, sizeof(mask), &mask);
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    // A colour icon's mask is as high as the icon.
    return {mask.bmWidth, info.hbmColor ? mask.bmHeight : mask.bmHeight / 2};
}

// Icon 128 holds an image for each size a display scale asks for: the small icon at 100 %, 125 %
// and 150 % (16, 20, 24), the large one at 100 % and 150 % (32, 48); each loads at its own size.
TEST(Resources, TheWizardIconComesInTheSizesTheScalesNeed) {
    Module module(BuiltProgram("mapweld.exe"));
    ASSERT_NE(module.hModule, nullptr);
    const std::string group = module.Resource(RT_GROUP_ICON, 128);
    ASSERT_GE(group.size(), sizeof(GroupIconHeader));
    const auto* header = reinterpret_cast<const GroupIconHeader*>(group.data());
    ASSERT_EQ(group.size(), sizeof(GroupIconHeader) + header->idCount * sizeof(GroupIconEntry));
    const auto* entries = reinterpret_cast<const GroupIconEntry*>(header + 1);

    std::vector<int> sizes;
    for (int i = 0; i < header->idCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].bWidth, entries[i].bHeight);
        EXPECT_EQ(entries[i].wBitCount, 4) << "16 colours";
        sizes.push_back(entries[i].bWidth);

        // The image itself, as the system makes an icon of it.
        const std::string image = module.Resource(RT_ICON, entries[i].nId);
        ASSERT_EQ(image.size(), entries[i].dwBytesInRes);
        HICON hIcon = ::CreateIconFromResourceEx(
            reinterpret_cast<BYTE*>(const_cast<char*>(image.data())), DWORD(image.size()), TRUE,
            0x00030000, 0, 0, LR_DEFAULTCOLOR);
        ASSERT_NE(hIcon, nullptr);
        const SIZE size = IconSize(hIcon);
        EXPECT_EQ(size.cx, entries[i].bWidth);
        EXPECT_EQ(size.cy, entries[i].bWidth);
        ::DestroyIcon(hIcon);

        // Asked for by size, the loader picks this image.
        EXPECT_EQ(::LookupIconIdFromDirectoryEx(
                      reinterpret_cast<BYTE*>(const_cast<char*>(group.data())), TRUE,
                      entries[i].bWidth, entries[i].bWidth, LR_DEFAULTCOLOR),
                  entries[i].nId);
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 20, 24, 32, 48}));
}

}  // namespace

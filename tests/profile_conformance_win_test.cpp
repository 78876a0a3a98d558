// Our profile reader against the platform's own profile function, GetPrivateProfileStringA: the
// same files on disk, every question the imd loader asks of them, the same bytes back from both.
// A table of small files, one or more per rule of the profile layout, then a few thousand
// generated imd-like files.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "imd/imd_loader.h"
#include "imd/ini_file.h"
#include "platform/codepage.h"
#include "imd/profile_data.h"
#include "platform/wide_win.h"
#include "test_util.h"
#include "profile_copies.h"

namespace {

// A string literal with its NUL bytes.
template <size_t N>
std::string Bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

std::string Show(const std::string& bytes) {
    std::ostringstream out;
    out << '"';
    for (unsigned char c : bytes) {
        if (c == '\\' || c == '"') {
            out << '\\' << c;
        } else if (c >= 0x20 && c < 0x7F) {
            out << c;
        } else {
            static const char digits[] = "0123456789ABCDEF";
            out << "\\x" << digits[c >> 4] << digits[c & 15];
        }
    }
    out << '"';
    return out.str();
}

bool EqualsNoCase(const std::string& a, const char* b) { return _stricmp(a.c_str(), b) == 0; }

// The loader's field trimming: single-byte white space only.
std::string TrimField(const std::string& field) {
    const char* blanks = " \t\n\v\f\r";
    const size_t begin = field.find_first_not_of(blanks);
    if (begin == std::string::npos) return std::string();
    return field.substr(begin, field.find_last_not_of(blanks) - begin + 1);
}

// A question of the loader: a value (section and key) or the key list of a section.
struct Question {
    std::string section;
    std::string key;
    bool list = false;
    bool operator<(const Question& o) const {
        return std::tie(list, section, key) < std::tie(o.list, o.section, o.key);
    }
};

Question AskValue(std::string section, std::string key) {
    return {std::move(section), std::move(key), false};
}
Question AskList(std::string section) { return {std::move(section), std::string(), true}; }

std::string Describe(const Question& q) {
    return q.list ? "key list of " + Show(q.section) : Show(q.section) + " " + Show(q.key);
}

// One reader's answers, each asked once. A key list is kept whole, as the platform returns it:
// every name followed by a zero byte (empty names included).
class Reader {
  public:
    virtual ~Reader() = default;

    const std::string& Value(const std::string& section, const std::string& key) {
        const auto found = m_values.find({section, key});
        if (found != m_values.end()) return found->second;
        return m_values[{section, key}] = ReadValue(section, key);
    }
    const std::string& RawList(const std::string& section) {
        const auto found = m_lists.find(section);
        if (found != m_lists.end()) return found->second;
        return m_lists[section] = ReadRawList(section);
    }

    // The key list as the system reads it: the scan stops at the first empty name.
    std::vector<std::string> Keys(const std::string& section) {
        std::vector<std::string> keys;
        const std::string& raw = RawList(section);
        for (size_t start = 0; start < raw.size();) {
            const size_t end = raw.find('\0', start);
            if (end == start || end == std::string::npos) break;
            keys.push_back(raw.substr(start, end - start));
            start = end + 1;
        }
        return keys;
    }

  protected:
    virtual std::string ReadValue(const std::string& section, const std::string& key) = 0;
    virtual std::string ReadRawList(const std::string& section) = 0;

  private:
    std::map<std::pair<std::string, std::string>, std::string> m_values;
    std::map<std::string, std::string> m_lists;
};

// The platform, asked the way the system's CIniFile asks it: a buffer of 256 bytes, 256 bytes
// more while the answer comes within 5 bytes of the end of the buffer.
class PlatformReader : public Reader {
  public:
    explicit PlatformReader(std::string ansiPath) : m_path(std::move(ansiPath)) {}

  protected:
    std::string ReadValue(const std::string& section, const std::string& key) override {
        return Ask(section.c_str(), key.c_str());
    }
    std::string ReadRawList(const std::string& section) override {
        return Ask(section.c_str(), nullptr);
    }

  private:
    std::string Ask(const char* section, const char* key) {
        std::vector<char> buffer(256);
        for (;;) {
            const DWORD size = static_cast<DWORD>(buffer.size());
            const DWORD n =
                GetPrivateProfileStringA(section, key, "", buffer.data(), size, m_path.c_str());
            if (n <= size - 5) return std::string(buffer.data(), n);
            buffer.assign(buffer.size() + 256, '\0');
        }
    }
    std::string m_path;
};

// Ours: values through CIniFile, as the loader asks; whole key lists from the parsed file.
class OurReader : public Reader {
  public:
    OurReader(const std::string& path, const std::string& bytes)
        : m_ini(path, mapweld::TextOptions()),
          m_data(mapweld::ProfileData::Parse(bytes, mapweld::kShiftJisCodePage)) {}
    std::vector<std::string> IniKeys(const std::string& section) {
        std::vector<std::string> keys;
        m_ini.GetKeys(section.c_str(), keys);
        return keys;
    }

  protected:
    std::string ReadValue(const std::string& section, const std::string& key) override {
        return m_ini.GetString(section.c_str(), key.c_str(), "");
    }
    std::string ReadRawList(const std::string& section) override {
        std::string raw;
        for (const std::string& name : GetKeyNames(m_data, section)) raw += name + '\0';
        return raw;
    }

  private:
    CIniFile m_ini;
    mapweld::ProfileData m_data;
};

// Collects the questions that the loader asks of a file when `reader` gives the answers. Drum
// key sections are asked for whatever the type and program of the entry, which is more than
// the loader asks, never less.
void LoaderQuestions(Reader& reader, std::set<Question>& questions) {
    questions.insert(AskValue("IMD", "Name"));
    questions.insert(AskList("IMD"));
    for (const std::string& key : reader.Keys("IMD")) {
        if (EqualsNoCase(key, "Name")) continue;
        questions.insert(AskValue("IMD", key));
        const std::string section = reader.Value("IMD", key);
        if (section.empty()) continue;
        questions.insert(AskValue(section, "Name"));
        if (reader.Value(section, "Name").empty()) continue;
        questions.insert(AskList(section));
        for (const std::string& entry : reader.Keys(section)) {
            if (EqualsNoCase(entry, "Name")) continue;
            questions.insert(AskValue(section, entry));
            std::vector<std::string> fields;
            SplitString(fields, reader.Value(section, entry), ",", mapweld::kShiftJisCodePage);
            if (fields.size() < 5 || !EqualsNoCase(TrimField(fields[0]), "D")) continue;
            const std::string drums = TrimField(fields[4]);
            questions.insert(AskValue(drums, "Name"));
            questions.insert(AskList(drums));
            for (const std::string& note : reader.Keys(drums)) {
                if (!EqualsNoCase(note, "Name")) questions.insert(AskValue(drums, note));
            }
        }
    }
}

// The empty section name is not compared. Wine files the lines before the first header under
// the empty name, even when there are none, and looks no further: it never answers from an
// explicit [] section, which Windows does (checked on real Windows). For us the lines before the
// first header are in no section, and [] is a section like any other.
bool IsEmptySectionName(const std::string& section) {
    return section.find_first_not_of("\t\n\v\f\r\x1a ") == std::string::npos;
}

const char* const kEmptySectionName =
    "Wine answers the empty section name from the lines before the first header, never from []";

// Wine lists the keys of a section asked for with white space around its name as missing, while
// it trims the name for a value, as Windows does for both (checked on real Windows).
bool IsUntrimmedList(const Question& q) {
    const std::string blanks = "\t\n\v\f\r\x1a ";
    return q.list && !q.section.empty() &&
           (blanks.find(q.section.front()) != std::string::npos ||
            blanks.find(q.section.back()) != std::string::npos);
}

const char* const kUntrimmedList = "Wine does not trim the section name of a key list";

// A character of a byte-order-marked file that code page 932 lacks becomes '?' for us on every
// build, so that Linux and Windows convert the same; Wine maps some of them to look-alikes
// (e with an accent to e). Such answers differ only where ours holds '?'.
bool DiffersOnlyByBestFit(const std::string& bytes, const std::string& theirs,
                          const std::string& our) {
    const bool marked = bytes.rfind("\xFF\xFE", 0) == 0 || bytes.rfind("\xFE\xFF", 0) == 0 ||
                        bytes.rfind("\xEF\xBB\xBF", 0) == 0;
    if (!marked || theirs.size() != our.size()) return false;
    for (size_t i = 0; i < our.size(); ++i) {
        if (theirs[i] != our[i] && our[i] != '?') return false;
    }
    return true;
}

const char* const kBestFit = "Wine maps a character that code page 932 lacks to a look-alike";

struct Report {
    std::vector<std::string> mismatches;  // failures
    std::vector<std::string> deviations;  // differences on the empty section name
    size_t questions = 0;
};

std::string FileOnDisk(const std::string& bytes, const std::string& folder) {
    static int counter = 0;
    // A new name for every file: the profile function keeps recent files cached by name.
    const std::string path = folder + "\\case" + std::to_string(counter++) + ".imd";
    testutil::WriteBytes(path, bytes);
    return path;
}

// Asks both readers every question and records where they differ.
void Compare(const std::string& bytes, const std::vector<Question>& extra,
             const std::string& folder, Report& report) {
    const std::string path = FileOnDisk(bytes, folder);
    PlatformReader platform(path);
    OurReader ours(path, bytes);

    std::set<Question> questions(extra.begin(), extra.end());
    LoaderQuestions(platform, questions);
    LoaderQuestions(ours, questions);

    for (const Question& q : questions) {
        ++report.questions;
        std::string theirs, our, ourIni, theirIni;
        if (q.list) {
            theirs = platform.RawList(q.section);
            our = ours.RawList(q.section);
            // What the loader sees: CIniFile's list against the platform's list read the same way.
            for (const std::string& key : platform.Keys(q.section)) theirIni += key + '\0';
            for (const std::string& key : ours.IniKeys(q.section)) ourIni += key + '\0';
        } else {
            theirs = platform.Value(q.section, q.key);
            our = ours.Value(q.section, q.key);
        }
        if (theirs == our && theirIni == ourIni) continue;

        std::string text = Describe(q) + ": platform " + Show(theirs) + ", ours " + Show(our);
        if (theirIni != ourIni)
            text += " (as the loader lists: platform " + Show(theirIni) + ", ours " + Show(ourIni) +
                    ")";
        text += "\n    file " + Show(bytes);
        if (IsEmptySectionName(q.section)) {
            report.deviations.push_back(text + "\n    not compared: " + kEmptySectionName);
        } else if (IsUntrimmedList(q)) {
            report.deviations.push_back(text + "\n    not compared: " + kUntrimmedList);
        } else if (!q.list && DiffersOnlyByBestFit(bytes, theirs, our)) {
            report.deviations.push_back(text + "\n    not compared: " + kBestFit);
        } else {
            report.mismatches.push_back(text);
        }
    }
    DeleteFileA(path.c_str());
}

class ProfileConformance : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(GetACP(), 932u) << "Wine must run with LC_ALL=ja_JP.UTF-8"; }
    // The folder as the platform's ANSI call takes it.
    std::string Folder() const { return m_dir.path().string(); }
    testutil::TempDir m_dir;
};

std::wstring Widened(const std::string& text, UINT codePage) {
    const int size = static_cast<int>(text.size());
    const int count = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), count);
    return wide;
}

// Text saved with a byte-order mark in one of the Unicode forms.
std::string WithMark(const std::wstring& text, mapweld::UnicodeForm form) {
    if (form == mapweld::UnicodeForm::Utf8) return "\xEF\xBB\xBF" + mapweld::WideToUtf8(text);
    const std::u16string utf16(text.begin(), text.end());
    return testutil::Utf16File(utf16, form == mapweld::UnicodeForm::Utf16BE);
}

// One file of the table: its bytes, and questions to ask besides the loader's.
struct Case {
    const char* name;
    std::string bytes;
    std::vector<Question> extra;
};

std::vector<Case> RuleCases() {
    const mapweld::UnicodeForm le = mapweld::UnicodeForm::Utf16LE;
    const mapweld::UnicodeForm be = mapweld::UnicodeForm::Utf16BE;
    const mapweld::UnicodeForm utf8 = mapweld::UnicodeForm::Utf8;
    const std::wstring unicodeText = Widened(
        u8"[IMD]\r\nName=ピアノ é€😀\r\n1=Sec\r\n[Sec]\r\nName=ザゾ\r\n1=N,0,0,0,表ソ\r\n"
        u8"2=D,-,-,0,Keys\r\n[Keys]\r\nName=ドラム\r\n36=Kick ü\r\n38=～－\r\n",
        CP_UTF8);

    std::vector<Case> cases = {
        // Byte-order marks; the bytes of an unmarked file as they are.
        {"utf16le mark", WithMark(unicodeText, le), {}},
        {"utf16be mark", WithMark(unicodeText, be), {}},
        {"utf8 mark", WithMark(unicodeText, utf8), {}},
        {"only a mark", "\xFF\xFE", {}},
        {"empty file", "", {}},
        {"unmapped single bytes", "[IMD]\r\nName=\x80\xA0\xFD\xFE\xFF\r\n", {}},

        // Line ends.
        {"lf only", "[IMD]\nName=M\n1=Sec\n[Sec]\nName=S\n1=N,0,0,0,B\n", {}},
        {"cr only", "[IMD]\rName=M\r1=Sec\r[Sec]\rName=S\r1=N,0,0,0,B\r", {}},
        {"runs of line ends, no final one",
         "\r\n\r\n[IMD]\r\r\n\nName=M\n\r1=Sec\r\r\r[Sec]\nName=S\n\n\n1=N,0,0,0,B",
         {}},
        {"last line is the value", "[IMD]\r\nName=Last", {}},

        // White space: 09-0D, 1A and 20, not the ideographic space.
        {"white space bytes",
         " \t[IMD]\x0b\r\n\x0c Name \x1a= \t M \x1a\r\n\t1\t=\tSec\t\r\n[Sec]\r\n"
         "Name=\x81\x40S\x81\x40\r\n 1 = N,0,0,0,B \r\n",
         {AskValue("IMD", "\x81\x40Name"), AskValue("\tIMD\x1a", "\x0bName ")}},

        // Section headers.
        {"blanks and text around the name",
         "[IMD]\r\nName=M\r\n1=section1\r\n[ section1 ] trailing\r\nName=S\r\n1=N,0,0,0,B\r\n",
         {AskValue("section1", "Name")}},
        {"last bracket closes", "[IMD]\r\nName=M\r\n1=a]b\r\n[a]b]x\r\nName=S\r\n", {}},
        {"no closing bracket",
         "[IMD]\r\nName=M\r\n[x=Sec\r\n[abc\r\n1=Sec\r\n[Sec]\r\nName=S\r\n",
         {AskValue("IMD", "[abc"), AskValue("abc", "Name")}},

        // Entries.
        {"first = splits",
         "[IMD]\r\nName = M = N\r\n1 = Sec\r\n[Sec]\r\nName=S\r\nk  =  b=c  \r\n",
         {}},
        {"line without =",
         "[IMD]\r\nName=M\r\nname2\r\n1=Sec\r\n[Sec]\r\nName=S\r\nname2=\r\nbare\r\n1=N,0,0,0,"
         "B\r\n",
         {AskValue("IMD", "name2"), AskValue("Sec", "bare")}},
        {"empty name stops the key scan",
         "[IMD]\r\nName=M\r\n1=Sec\r\n=x\r\n2=Sec2\r\n[Sec]\r\nName=S\r\n[Sec2]\r\nName=T\r\n",
         {AskValue("IMD", ""), AskValue("IMD", "2")}},
        {"no comments",
         "[IMD]\r\nName=M ; c\r\n;x=1\r\n#y=2\r\n;\r\n1=Sec\r\n[Sec]\r\n;Name=Hidden\r\nName=S\r\n",
         {AskValue("IMD", ";x"), AskValue("IMD", "#y"), AskValue("IMD", ";")}},

        // The empty section name (not compared, see above). The loader asks for it through a
        // "D" entry whose key section field is empty.
        {"explicit empty section",
         "[IMD]\r\nName=M\r\n1=Sec\r\n[Sec]\r\nName=S\r\n1=D,-,-,0,\r\n2=D,-,-,1,  \r\n"
         "[]\r\nName=Empty\r\n36=Kick\r\n",
         {}},
        {"blank section name",
         "[IMD]\r\nName=M\r\n1=Sec\r\n[Sec]\r\nName=S\r\n1=D,0,0,0, \r\n"
         "[ ]\r\nName=Blank\r\n",
         {}},
        {"lines before the first header",
         "Name=Lead\r\n36=Lead kick\r\n[IMD]\r\nName=M\r\n1=Sec\r\n[Sec]\r\nName=S\r\n"
         "1=D,-,-,0,\r\n[]\r\nName=Empty\r\n",
         {}},

        // NUL bytes.
        {"NUL bytes",
         Bytes("[IMD]\r\nName=ab\0cd\r\n1=Sec\0junk\r\n[Sec]\r\nName=S\0T\r\nk\0ey=v\r\n"
               "[Se\0x]\r\nName=Z\r\n"),
         {AskValue("Sec", "k"), AskValue("Se", "Name")}},

        // Double-byte characters whose trail byte is [ ] \ | or a letter.
        {"trail bytes",
         "[IMD]\r\nName=\x83\x5C\r\n1=\x95\x5C\r\n\x83\x7C=\x83\x5D\r\n2=\x83\x5B\r\n"
         "[\x95\x5C]\r\nName=\x83\x5B\x83\x5D\r\n\x83\x41=N,0,0,0,\x83\x7C\r\n"
         "[\x83\x5D]\r\nName=Z\r\n[\x83\x5B]\r\nName=\x83\x5C\x83\x5C\r\n",
         {AskValue("\x95\x5C", "\x83\x61"), AskValue("\x95\x5C", "\x83\x41")}},
        {"bracket in a trail byte",
         "[IMD]\r\nName=M\r\n1=\x83\x5D\r\n[\x83\x5D]\r\nName=S\r\n[\x83\x5D\r\nName=T\r\n"
         "[\x83\x5D=v\r\n",
         {AskValue("\x83\x5D", "[\x83\x5D")}},

        // Asking: trimming, case, the first section and key, quotes, what is missing.
        {"case of A-Z",
         "[imd]\r\nNAME=M\r\n1=SeC\r\n2=\" sec \"\r\n[sec]\r\nnaME=S\r\nname1=N,0,0,0,B\r\n",
         {AskValue("Sec", "NaMe1"), AskValue(" sec\t", " name1 "), AskValue("IMD ", "\tName")}},
        {"full-width letters do not fold",
         "[IMD]\r\nName=M\r\n1=\x82\x60\x82\x61\r\n[\x82\x81\x82\x82]\r\nName=S\r\n",
         {}},
        {"first section and first key",
         "[IMD]\r\nName=First\r\nName=Second\r\n1=Sec\r\n[Sec]\r\nName=S1\r\n1=N,0,0,0,A\r\n"
         "[IMD]\r\n2=Sec\r\n[sec]\r\nName=S2\r\n2=N,0,0,1,B\r\n",
         {AskValue("Sec", "2"), AskValue("IMD", "2")}},
        {"quotes",
         "[IMD]\r\nName=\"M\"\r\n1='Sec'\r\n[Sec]\r\nName=\"a\",\"b\"\r\nq1=\"abc'\r\nq2=\"\r\n"
         "q3=''\r\nq4=\" x \"\r\nq5= \"v\" \r\nq6='\r\nq7=\"\"\"\r\nq8=\"\x83\x5C\"\r\n",
         {}},
        {"missing file parts",
         "[IMD]\r\nName=M\r\n",
         {AskValue("Nope", "Name"), AskList("Nope"), AskValue("IMD", "nope")}},

        // Key lists.
        {"a key written twice",
         "[IMD]\r\nName=M\r\n1=Sec\r\n1=Sec\r\n[Sec]\r\nName=S\r\n1=N,0,0,0,A\r\n1=N,0,0,0,B\r\n",
         {}},
        {"drum keys 36 and 036",
         "[IMD]\r\nName=M\r\n1=Sec\r\n[Sec]\r\nName=S\r\n1=D,0,0,0,Keys\r\n[Keys]\r\nName=Set\r\n"
         "36=A\r\n036=B\r\n 36 =C\r\n-1=D\r\nabc=E\r\n128=F\r\n36=\r\n",
         {}},
    };

    // Values and key lists longer than the first buffer, and double-byte values whose ANSI form
    // is twice as long as the platform's wide-character answer.
    std::string longText = "[IMD]\r\nName=M\r\n1=Sec\r\n[Sec]\r\nName=S\r\n";
    for (size_t length : {251, 252, 253, 1000, 70000}) {
        longText += "v" + std::to_string(length) + "=" + std::string(length, 'x') + "\r\n";
    }
    for (size_t count : {126, 127, 128, 300}) {
        std::string value;
        for (size_t i = 0; i < count; ++i) value += "\x83\x5C";
        longText += "w" + std::to_string(count) + "=" + value + "\r\n";
    }
    cases.push_back({"long values", longText, {}});
    std::string manyKeys = "[IMD]\r\nName=M\r\n1=Sec\r\n[Sec]\r\nName=S\r\n";
    for (int i = 0; i < 150; ++i) manyKeys += "key" + std::to_string(i) + "=N,0,0,0,B\r\n";
    cases.push_back({"long key list", manyKeys, {}});
    return cases;
}

void ReportDeviations(const char* what, const std::vector<std::string>& deviations) {
    for (const std::string& d : deviations)
        std::cout << "[ NOT COMPARED ] " << what << ": " << d << "\n";
}

TEST_F(ProfileConformance, EveryRuleReadsTheSame) {
    for (const Case& c : RuleCases()) {
        Report report;
        Compare(c.bytes, c.extra, Folder(), report);
        for (const std::string& m : report.mismatches) ADD_FAILURE() << c.name << ": " << m;
        ReportDeviations(c.name, report.deviations);
    }
}

TEST_F(ProfileConformance, MissingFileReadsEmpty) {
    const std::string path = Folder() + "\\missing.imd";
    PlatformReader platform(path);
    OurReader ours(path, "");
    for (Reader* reader : {static_cast<Reader*>(&platform), static_cast<Reader*>(&ours)}) {
        EXPECT_EQ(reader->Value("IMD", "Name"), "");
        EXPECT_EQ(reader->RawList("IMD"), "");
    }
}

// Imd-like files made at random from a fixed seed: sections, keys, white space, quotes, ';' and
// '[' lines, Shift-JIS names, mixed line ends, marks. Names use letters of A-Z and valid
// Shift-JIS characters without case, so that every difference is one of ours.
class ImdGenerator {
  public:
    explicit ImdGenerator(uint32_t seed) : m_random(seed) {}

    std::string Next() {
        m_lineEnd = Pick(10);
        std::vector<std::string> sections, drumSections;
        for (int i = 1 + Pick(3); i > 0; --i) sections.push_back(Name());
        for (int i = Pick(3); i > 0; --i) drumSections.push_back(Name());

        std::string text;
        if (Chance(10)) text += Line("Name" + Blank() + "=" + Blank() + "Lead");
        text += Noise(10);
        text += Header("IMD");
        text += Line(Spelled("Name") + Blank() + "=" + Blank() + Quoted(Name()));
        for (const std::string& section : sections) {
            text += Noise(15);
            const std::string key = Chance(70) ? std::to_string(Pick(20)) : Name();
            text += Line(key + Blank() + "=" + Blank() + Quoted(Spelled(section)));
        }
        for (const std::string& section : sections) {
            text += Header(section);
            if (!Chance(10)) text += Line(Spelled("Name") + "=" + Quoted(Chance(10) ? "" : Name()));
            for (int i = Pick(6); i > 0; --i) {
                text += Noise(15);
                const std::string key = Chance(70) ? std::to_string(Pick(10)) : Name();
                text += Line(key + Blank() + "=" + Blank() + Entry(drumSections));
            }
        }
        for (const std::string& section : drumSections) {
            text += Header(section);
            if (!Chance(10)) text += Line(Spelled("Name") + "=" + Quoted(Name()));
            static const char* const notes[] = {"36", "036", " 36", "0", "127", "128", "-1", "x"};
            for (int i = Pick(5); i > 0; --i) {
                text += Noise(10);
                text += Line(notes[Pick(8)] + Blank() + "=" + Blank() + Quoted(Name()));
            }
        }
        if (Chance(10)) text += Header(sections[0]) + Line(Spelled("Name") + "=Again");
        if (Chance(20)) {  // no line end after the last line
            while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
        }
        return Encoded(text);
    }

  private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool Chance(int percent) { return Pick(100) < percent; }

    std::string Blank() {
        static const char blanks[] = " \t\x0b\x0c\x1a";
        std::string out;
        if (Chance(70)) return out;
        for (int i = 1 + Pick(3); i > 0; --i) out += blanks[Pick(5)];
        return out;
    }

    std::string Name() {
        static const char* const names[] = {
            "Piano",
            "Drums",
            "Keys",
            "Map 1",
            "a_b",
            "x",
            "Set",
            "Name2",
            "\x83\x5D",                  // ゾ: trail byte ]
            "\x83\x5C",                  // ソ: trail byte backslash
            "\x83\x5B",                  // ゼ: trail byte [
            "\x83\x7C",                  // ポ: trail byte |
            "\x95\x5C\x8E\xA6",          // 表示
            "\x83\x41\x83\x61",          // アヂ: trail bytes A and a
            "\x83\x73\x83\x41\x83\x6D",  // ピアノ
            "\x81\x40"
            "x\x81\x40",  // ideographic spaces around x
        };
        return names[Pick(16)];
    }

    // The same name with other letter cases, as the profile function matches it.
    std::string Spelled(std::string name) {
        bool trail = false;
        for (char& c : name) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (!trail && std::isalpha(u) && Chance(30)) c = static_cast<char>(u ^ 0x20);
            trail = !trail && ((u >= 0x81 && u <= 0x9F) || (u >= 0xE0 && u <= 0xFC));
        }
        return name;
    }

    std::string Quoted(const std::string& value) {
        switch (Pick(12)) {
            case 0:
                return "\"" + value + "\"";
            case 1:
                return "'" + value + "'";
            case 2:
                return "\"" + value;
            case 3:
                return "\"" + Blank() + value + Blank() + "\"";
            default:
                return value;
        }
    }

    std::string Entry(const std::vector<std::string>& drumSections) {
        static const char* const types[] = {"N", "D", "n", "d", "X", "", " N "};
        static const char* const bytes[] = {"0", "-", "127", "-1", "300", " 8 ", ""};
        static const char* const programs[] = {"0", "1", "127", "128", "-1", "256", " 5 "};
        const std::string type = types[Pick(7)];
        std::string name = Name();
        if (!drumSections.empty() && (type.find_first_of("Dd") != std::string::npos || Chance(20)))
            name = Spelled(
                drumSections[static_cast<size_t>(Pick(static_cast<int>(drumSections.size())))]);
        std::string entry =
            type + "," + bytes[Pick(7)] + "," + bytes[Pick(7)] + "," + programs[Pick(7)];
        if (!Chance(10)) entry += "," + Blank() + name + Blank();
        if (Chance(10)) entry += ",extra";
        return Quoted(entry);
    }

    std::string Header(const std::string& name) {
        std::string header = "[" + Blank() + Spelled(name) + Blank() + "]";
        if (Chance(10)) header += Chance(50) ? " ; note" : "]x";
        return Blank() + Line(header);
    }

    std::string Noise(int percent) {
        if (!Chance(percent)) return std::string();
        static const char* const lines[] = {
            ";comment=x", "#hash=y", "[nobracket", "[\x83\x5D",         "bare",        "=empty",
            ";",          "",        "k = a=b",    "\x83\x5C=\x83\x7C", "[\x83\x5D=v", "q=\"\"",
        };
        if (Chance(3)) return Line(Bytes("nu\0l=v"));
        return Line(Blank() + lines[Pick(12)]);
    }

    std::string Line(const std::string& line) {
        static const char* const ends[] = {"\r\n", "\n", "\r", "\r\n\r\n", "\n\n", "\r\r\n"};
        if (m_lineEnd < 5) return line + "\r\n";
        if (m_lineEnd < 7) return line + "\n";
        if (m_lineEnd < 8) return line + "\r";
        return line + ends[Pick(6)];
    }

    // Most files are ANSI; some are saved as UTF-16 or UTF-8 with a mark.
    std::string Encoded(const std::string& ansi) {
        static const mapweld::UnicodeForm forms[] = {mapweld::UnicodeForm::Utf8,
                                                     mapweld::UnicodeForm::Utf16LE,
                                                     mapweld::UnicodeForm::Utf16BE};
        const int form = Pick(20);
        if (form > 2) return ansi;
        return WithMark(Widened(ansi, 932), forms[form]);
    }

    std::mt19937 m_random;
    int m_lineEnd = 0;  // the file's line ends: 0-4 CR LF, 5-6 LF, 7 CR, 8-9 mixed
};

int EnvironmentNumber(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

TEST_F(ProfileConformance, GeneratedFilesReadTheSame) {
    const uint32_t seed = static_cast<uint32_t>(EnvironmentNumber("MAPWELD_CONFORMANCE_SEED", 1));
    const int files = EnvironmentNumber("MAPWELD_CONFORMANCE_FILES", 3000);
    const size_t shown = static_cast<size_t>(EnvironmentNumber("MAPWELD_CONFORMANCE_SHOWN", 10));
    ImdGenerator generator(seed);
    Report report;
    size_t failedFiles = 0;
    for (int i = 0; i < files; ++i) {
        const size_t before = report.mismatches.size();
        Compare(generator.Next(), {}, Folder(), report);
        if (report.mismatches.size() > before && ++failedFiles <= shown) {
            for (size_t m = before; m < report.mismatches.size(); ++m)
                ADD_FAILURE() << "seed " << seed << ", file " << i << ": " << report.mismatches[m];
        }
    }
    EXPECT_EQ(failedFiles, 0u) << "of " << files << " files";
    std::cout << "[   INFO   ] " << files << " files, " << report.questions << " questions, "
              << report.deviations.size()
              << " differences on the empty section name, not compared\n";
}

}  // namespace

// The table of findings (finding_rows.h) through both front ends of the Windows build: for each
// row, mapweld-cli.exe on the row's files says the row's line, and the real wizard, walked through
// the same files, shows the row's text in a message box, in step 2's 詳細 list or as the file name
// its save dialog proposes. A row of another template runs its wizard in a copy of this program
// beside that template (the wizard takes the template beside itself).
#include "wizard_test_win.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "finding_rows.h"

using namespace guitest;
using findingrows::Input;
using findingrows::Row;
using findingrows::Rows;

namespace {

// The row whose wizard FindingsTableBesideItsTemplate walks, in the copy beside its template.
constexpr char kRowVariable[] = "MAPWELD_FINDING_ROW";

std::string RowName(const Row& row) {
    return std::string(findingrows::KindName(row.kind)) + ": " + row.what;
}

// The row's files in `folder` (or the files as the wizard first loads them); their paths as both
// front ends are given them.
std::vector<std::wstring> WriteInputs(const Row& row, const std::wstring& folder,
                                      bool bFirstLoaded = false) {
    std::vector<std::wstring> paths;
    for (const Input& input : bFirstLoaded ? row.firstLoaded : row.inputs) {
        const std::wstring name = Widen(input.name);
        if (input.form == Input::Written) WriteBytes(JoinPath(folder, name), input.bytes);
        paths.push_back(input.form == Input::Again ? JoinPath(folder, L".\\" + name)
                                                   : JoinPath(folder, name));
    }
    return paths;
}

std::vector<std::string> Narrowed(const std::vector<std::wstring>& paths) {
    std::vector<std::string> narrow;
    for (const std::wstring& path : paths) narrow.push_back(Narrow(path));
    return narrow;
}

std::string Joined(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) joined += "[" + text + "]\n";
    return joined;
}

}  // namespace

class FindingsTable : public WizardTest {
  protected:
    // Everything the wizard shows on its way through the row's files, as a user goes on at each
    // question: the boxes, the lines of step 2's 詳細 list, and the file name the save dialog
    // proposes (the dialog is then cancelled). The walk ends where the wizard stays: at a failed
    // load, or at a name refused.
    std::vector<std::string> WalkTheWizard(const Row& row, const std::vector<std::wstring>& paths);

    // Fails the test unless the wizard showed the row's text.
    static void ExpectTheWizardSays(const Row& row, const std::vector<std::wstring>& paths,
                                    const std::vector<std::string>& said) {
        ASSERT_FALSE(row.wizard.empty()) << "the row says nothing of the wizard";
        const std::string expected = findingrows::WithPaths(row.wizard, Narrowed(paths));
        bool found = false;
        for (const std::string& text : said) found = found || text.find(expected) != text.npos;
        EXPECT_TRUE(found) << "the wizard did not show: " << expected << "\nit showed:\n"
                           << Joined(said);
    }
};

std::vector<std::string> FindingsTable::WalkTheWizard(const Row& row,
                                                      const std::vector<std::wstring>& paths) {
    std::vector<std::string> said;
    const auto takeBoxes = [&said] {
        for (const ShownBox& box : TakeBoxes()) said.push_back(Narrow(box.text));
    };
    const auto takeDetails = [this, &said] {
        if (!::IsWindowVisible(::GetDlgItem(Page(2), IDC_BUTTON_DETAILS))) return;
        DialogCloser closer;
        Click(Page(2), IDC_BUTTON_DETAILS);
        for (const SeenDialog& dialog : closer.seen) {
            for (const std::wstring& item : dialog.items) said.push_back(Narrow(item));
        }
    };
    InstallSeams();  // no answer scripted for an earlier row is left
    Click(MainHwnd(), IDC_BUTTON_RESTART);
    const std::wstring folder =
        paths.empty() ? m_folder : paths[0].substr(0, paths[0].rfind(L'\\'));
    if (!row.firstLoaded.empty()) WriteInputs(row, folder, true);
    DropFiles(Page(1), paths);
    Click(MainHwnd(), IDOK);
    takeBoxes();
    if (!::IsWindowVisible(Page(2))) return said;

    takeDetails();
    if (row.name) ::SetDlgItemTextW(Page(2), IDC_EDIT_NAME, Widen(*row.name).c_str());
    if (row.folder) ::SetDlgItemTextW(Page(2), IDC_EDIT_FOLDER, Widen(*row.folder).c_str());
    // The definitions of the row checked, the others not, as --instrument names them.
    HWND hList = ::GetDlgItem(Page(2), IDC_LIST_DEFINITIONS);
    if (!row.instruments.empty() && ::IsWindowVisible(hList)) {
        const auto items = ListViewItems(hList);
        for (size_t i = 0; i < items.size(); ++i) {
            bool bChosen = false;
            for (const std::string& name : row.instruments)
                bChosen = bChosen || items[i].first.rfind(Widen(name + " ("), 0) == 0;
            if (bChosen != items[i].second) ClickCheckBox(hList, static_cast<int>(i));
        }
    }
    // The files as the command line reads them, changed while the wizard was on step 2.
    if (!row.firstLoaded.empty()) WriteInputs(row, folder);
    ScriptBoxAnswer(IDYES);  // on with characters that become '?'
    Click(MainHwnd(), IDOK);
    takeBoxes();
    if (!::IsWindowVisible(Page(3))) return said;
    if (!row.firstLoaded.empty()) {
        // What the conversion of the changed files found, from step 2 again.
        Click(MainHwnd(), IDC_BUTTON_BACK);
        takeDetails();
        Click(MainHwnd(), IDOK);
        takeBoxes();
    }

    ScriptBoxAnswer(IDYES);
    ScriptFileDialog(CancelDialog());
    Click(Page(3), IDC_BUTTON_EXPORT);
    takeBoxes();
    for (const FileDialogRequest& request : TakeFileDialogRequests())
        said.push_back(Narrow(request.initialFile));
    return said;
}

TEST_F(FindingsTable, BothFrontEndsSayEachRow) {
    for (const mapweld::FindingKind kind : findingrows::AllKinds()) {
        size_t rows = 0;
        for (const Row& row : Rows()) rows += row.kind == kind ? 1 : 0;
        EXPECT_GT(rows, 0u) << findingrows::KindName(kind) << ": a kind without a row";
    }
    for (size_t i = 0; i < Rows().size(); ++i) {
        const Row& row = Rows()[i];
        SCOPED_TRACE(RowName(row));
        const std::wstring folder = JoinPath(m_folder, L"row" + std::to_wstring(i));
        ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
        const std::vector<std::wstring> paths = WriteInputs(row, folder);

        // The command line, in the row's folder, where it writes the module.
        std::vector<std::string> args = row.cliOptions;
        std::string templateText;
        if (!row.templateEncoding.empty()) {
            templateText = TemplateDeclaring(row.templateEncoding);
            const std::wstring templatePath = JoinPath(folder, L"template.xml");
            WriteBytes(templatePath, templateText);
            args.insert(args.end(), {"--template", Narrow(templatePath)});
        }
        if (row.name) args.insert(args.end(), {"--name", *row.name});
        if (row.folder) args.insert(args.end(), {"--folder", *row.folder});
        for (const std::string& instrument : row.instruments)
            args.insert(args.end(), {"--instrument", instrument});
        for (const std::wstring& path : paths) args.push_back(Narrow(path));
        testutil::SpawnOptions options;
        options.workingFolder = Narrow(folder);
        options.timeLimit = testutil::kStuckAfterSeconds;
        const testutil::Spawned cli = testutil::Spawn(Narrow(CommandLineProgram()), args, options);
        ASSERT_TRUE(cli.started) << cli.error;
        const std::string line = findingrows::WithPaths(row.cli, Narrowed(paths));
        EXPECT_NE((cli.err + cli.out).find(line), std::string::npos)
            << "the command line did not say: " << line << "\nit said:\n"
            << cli.err << cli.out;

        // The wizard, here or beside the row's template.
        if (row.templateEncoding.empty()) {
            ExpectTheWizardSays(row, paths, WalkTheWizard(row, paths));
        } else {
            RunBesideTemplate(templateText, "FindingsTableBesideItsTemplate.TheWizardSaysTheRow",
                              {std::string(kRowVariable) + "=" + std::to_string(i)});
        }
    }
}

class FindingsTableBesideItsTemplate : public FindingsTable {
  protected:
    void SetUp() override {
        if (std::getenv(kRowVariable) == nullptr)
            GTEST_SKIP() << "runs in a copy of this program beside the template of a row "
                            "(FindingsTable.BothFrontEndsSayEachRow)";
        FindingsTable::SetUp();
    }
    void TearDown() override {
        if (std::getenv(kRowVariable) != nullptr) FindingsTable::TearDown();
    }
};

TEST_F(FindingsTableBesideItsTemplate, TheWizardSaysTheRow) {
    const size_t i = std::strtoul(std::getenv(kRowVariable), nullptr, 10);
    ASSERT_LT(i, Rows().size());
    const Row& row = Rows()[i];
    SCOPED_TRACE(RowName(row));
    const std::vector<std::wstring> paths = WriteInputs(row, m_folder);
    ExpectTheWizardSays(row, paths, WalkTheWizard(row, paths));
}

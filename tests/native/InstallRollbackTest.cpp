// The rollback and its actions on their own, against the recording fake of
// Windows (InstallFakes.h): what each change leaves after it is put back.
#include "install/InstallRollback.h"
#include "install/InstallActions.h"
#include "install/InstallText.h"

#include "InstallFakes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelvona;
using namespace zelvona::install;
using namespace zelvona::test;

namespace {

// A value as some other program left it, by its type and bytes.
RegistryValue Stored(const std::string& name, uint32_t type, std::string bytes) {
    RegistryValue value{name, RegistryValueKind::Stored, {}, 0};
    value.Type = type;
    value.Bytes = std::move(bytes);
    return value;
}

// The registry's earlier values that a run writes over: every one gets its
// type and bytes back, whatever they were.
const struct {
    const char* what;
    RegistryValue earlier;
} kEarlierValues[] = {
    {"REG_DWORD", Stored("InstallPath", 4, std::string("\x07\x00\x00\x00", 4))},
    {"REG_BINARY", Stored("InstallPath", 3, std::string("\x01\x00\xFF", 3))},
    {"REG_EXPAND_SZ", Stored("InstallPath", 2, std::string("%\0P\0%\0\0\0", 8))},
    {"REG_MULTI_SZ", Stored("InstallPath", 7, std::string("a\0\0\0b\0\0\0\0\0", 10))},
    {"REG_QWORD", Stored("InstallPath", 11, std::string(8, '\x11'))},
    {"REG_SZ without its NUL", Stored("InstallPath", 1, std::string("C\0:\0", 4))},
    {"REG_SZ of no bytes", Stored("InstallPath", 1, "")},
    {"REG_SZ as a write leaves it",
     StoredForm({"InstallPath", RegistryValueKind::String, "E:\\Régi", 0})},
};

class RollbackTest : public ::testing::Test {
protected:
    RollbackTest() : sys(log, dir.path() / "machine") {}

    // The earlier value as the registry holds it, at the place.
    std::optional<RegistryValue> Held(RegistryPlace place, const std::string& name) {
        const InstallSystem::RegistryState state = sys.ReadRegistry(place, {name});
        EXPECT_TRUE(state.Read);
        if (state.Values.empty())
            return std::nullopt;
        return state.Values.front();
    }
    void Put(RegistryPlace place, const RegistryValue& value) {
        ASSERT_TRUE(sys.CreateKey(place));
        ASSERT_TRUE(sys.WriteValue(place, value, WriteFailure::Reported));
    }

    TempDir dir;
    Log log;
    FakeSystem sys;
    std::vector<std::string> said;
    Rollback rollback{sys, [this](const std::string& line) { said.push_back(line); },
                      [](const std::string&) { return nullptr; }};
};

TEST_F(RollbackTest, AValueOfAnyTypeIsPutBackAsItWas) {
    for (const RegistryPlace place :
         {RegistryPlace::ProductSettings, RegistryPlace::UninstallEntry})
        for (const auto& c : kEarlierValues) {
            SCOPED_TRACE(std::string(c.what) + " in " + std::string(RegistryPath(place)));
            said.clear();
            Put(place, c.earlier);
            const RegistryValue written{"InstallPath", RegistryValueKind::String, "C:\\Új", 0};
            ASSERT_TRUE(rollback.Do<ValueSet>(place, written, WriteFailure::Reported));
            EXPECT_EQ(Held(place, "InstallPath"), StoredForm(written));
            rollback.Undo();
            EXPECT_EQ(Held(place, "InstallPath"), StoredForm(c.earlier));
            EXPECT_EQ(said, (std::vector<std::string>{
                                std::string(kUndoStartText),
                                "Visszavonva: registry érték visszaállítva: HKLM\\" +
                                    std::string(RegistryPath(place)) + "\\InstallPath"}));
        }
}

TEST_F(RollbackTest, AValueThatWasNotThereGoesAndSoDoesTheKeyTheRunMade) {
    const RegistryValue written{"DataPath", RegistryValueKind::String, "C:\\Adat", 0};
    ASSERT_TRUE(rollback.Do<KeyMade>(RegistryPlace::ProductSettings));
    ASSERT_TRUE(
        rollback.Do<ValueSet>(RegistryPlace::ProductSettings, written, WriteFailure::Reported));
    rollback.Undo();
    EXPECT_FALSE(sys.ReadRegistry(RegistryPlace::ProductSettings, {}).KeyExists);
    EXPECT_EQ(said, (std::vector<std::string>{
                        std::string(kUndoStartText),
                        "Visszavonva: registry érték törölve: HKLM\\SOFTWARE\\Zelvona\\DataPath",
                        "Visszavonva: registry kulcs törölve: HKLM\\SOFTWARE\\Zelvona"}));
}

// A value that records work a failed run leaves done stays, and so does the
// key it went into; a key that was there before is never removed.
TEST_F(RollbackTest, AKeptValueKeepsTheKeyTheRunMadeForIt) {
    const RegistryValue installed{"FirebirdInstalled", RegistryValueKind::String, "1", 0};
    const RegistryValue written{"DataPath", RegistryValueKind::String, "C:\\Adat", 0};
    ASSERT_TRUE(rollback.Do<KeyMade>(RegistryPlace::ProductSettings));
    ASSERT_TRUE(
        rollback.Do<ValueKept>(RegistryPlace::ProductSettings, installed, WriteFailure::Reported));
    ASSERT_TRUE(rollback.Do<KeyMade>(RegistryPlace::UninstallEntry));
    ASSERT_TRUE(
        rollback.Do<ValueSet>(RegistryPlace::ProductSettings, written, WriteFailure::Reported));
    rollback.Undo();
    EXPECT_EQ(sys.settings, (std::map<std::string, std::string>{{"FirebirdInstalled", "1"}}));
    EXPECT_FALSE(sys.uninstallKey);
    EXPECT_EQ(said,
              (std::vector<std::string>{
                  std::string(kUndoStartText),
                  "Visszavonva: registry érték törölve: HKLM\\SOFTWARE\\Zelvona\\DataPath",
                  "Visszavonva: registry kulcs törölve: HKLM\\" + std::string(kUninstallKeyPath)}));
}

// Only what truly cannot be read is refused: the value is not written, and
// the log says why.
TEST_F(RollbackTest, AValueWhoseEarlierSelfCannotBeReadIsNotWritten) {
    struct Unreadable final : ForwardingInstallSystem {
        using ForwardingInstallSystem::ForwardingInstallSystem;
        RegistryState ReadRegistry(RegistryPlace place,
                                   const std::vector<std::string>& names) override {
            RegistryState state = inner_.ReadRegistry(place, names);
            state.Read = names.empty(); // the key reads, its values do not
            return state;
        }
    } unreadable(sys);
    Rollback refusing(
        unreadable, [this](const std::string& line) { said.push_back(line); },
        [](const std::string&) { return nullptr; });
    Put(RegistryPlace::ProductSettings, kEarlierValues[0].earlier);
    const InstallSystem::Result written =
        refusing.Do<ValueSet>(RegistryPlace::ProductSettings,
                              RegistryValue{"InstallPath", RegistryValueKind::String, "C:\\Új", 0},
                              WriteFailure::Reported);
    EXPECT_FALSE(written);
    EXPECT_EQ(Held(RegistryPlace::ProductSettings, "InstallPath"), kEarlierValues[0].earlier);
    const std::string why = "HKLM\\SOFTWARE\\Zelvona: " + std::string(kUndoEarlierUnknown);
    EXPECT_EQ(written.Error, why);
    EXPECT_EQ(said, std::vector<std::string>{std::string(kChangeRefusedText) + why});
    refusing.Undo();
    EXPECT_EQ(said.size(), 1u) << "nothing to put back, not even the undo's first line";
}

// What a write leaves, read back as the run's own kinds only when it is
// exactly that: anything else is kept as it was stored.
TEST(RegistryValueForms, PlainOnlyWhatAWriteGivesBackByteForByte) {
    const RegistryValue text{"InstallPath", RegistryValueKind::String, "C:\\Régi", 0};
    const RegistryValue number{"NoModify", RegistryValueKind::Dword, {}, 1};
    EXPECT_EQ(StoredForm(text).Type, kRegSz);
    EXPECT_EQ(StoredForm(text).Bytes, std::string("C\0:\0\\\0R\0\xE9\0g\0i\0\0\0", 16));
    EXPECT_EQ(StoredForm(number).Bytes, std::string("\x01\0\0\0", 4));
    EXPECT_EQ(PlainForm(StoredForm(text)), text);
    EXPECT_EQ(PlainForm(StoredForm(number)), number);
    for (const auto& c : kEarlierValues) {
        SCOPED_TRACE(c.what);
        const std::string_view what = c.what;
        if (what == "REG_SZ as a write leaves it")
            EXPECT_EQ(PlainForm(c.earlier)->Text, "E:\\Régi");
        else if (what == "REG_DWORD")
            EXPECT_EQ(PlainForm(c.earlier),
                      (RegistryValue{"InstallPath", RegistryValueKind::Dword, {}, 7}));
        else
            EXPECT_EQ(PlainForm(c.earlier), std::nullopt);
    }
    // A NUL inside, or a lone surrogate, would not survive the round trip.
    EXPECT_EQ(PlainForm(Stored("x", 1, std::string("a\0\0\0b\0\0\0", 8))), std::nullopt);
    EXPECT_EQ(PlainForm(Stored("x", 1, std::string("\x00\xD8\0\0", 4))), std::nullopt);
}

} // namespace

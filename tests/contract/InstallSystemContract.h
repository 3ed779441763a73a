// The machine port's contract: what the install run takes the machine to do,
// and what the fault-injection test's conclusions rest on. One source, run
// against the native fake (tests/native/InstallFakes.h) and, under Wine,
// against the Windows adapter, so that the fake is held to what the system
// does; where they part, the fake is mended.
//
// A machine type M is the port and a scratch folder of the test's own, with
// what someone else does there:
//   InstallSystem& System();
//   std::string Root();  // an empty folder, as the port names it ('\', UTF-8)
//   void WriteFile(const std::string& path, const std::string& bytes);
//   std::optional<std::string> ReadFile(const std::string& path); // through a link; none: no file
//   void MakeFolder(const std::string& path);
//   bool Exists(const std::string& path); // anything at the name, a link looked at itself
//   bool IsLink(const std::string& path);
//   // Plants a link (or junction) at `link` to `target`, as a user preparing a
//   // folder would; "" when it stands, else why not.
//   std::string MakeLink(const std::string& target, const std::string& link, bool folder);
//   // Another process's move of a folder by its name: whether it moved.
//   bool AnotherProcessMoves(const std::string& from, const std::string& to);
//   // A move that no share mode stops (from Wine's Unix side; on Windows, a
//   // junction made of the folder where it stands).
//   void MoveBehindHolds(const std::string& from, const std::string& to);
//   // A value put in one of the run's keys by someone else (an earlier
//   // version, an administrator), the key made when missing; and both keys gone.
//   void PlantValue(RegistryPlace place, const std::string& name, const PlantedValue& value);
//   void ClearRegistry();
#pragma once

#include "install/InstallPorts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace zelvona::test {

// A registry value by its Windows type number, so that the contract names
// types the port has no kind for.
struct PlantedValue {
    enum Type : uint32_t {
        Sz = 1,
        ExpandSz = 2,
        Binary = 3,
        Dword = 4,
        MultiSz = 7,
        Qword = 11,
    };
    uint32_t Kind = Sz;
    std::string Text;    // Sz, ExpandSz, MultiSz (one string); the bytes of Binary
    uint64_t Number = 0; // Dword, Qword
};

template <typename M> class InstallSystemContract : public testing::Test {
protected:
    using System = install::InstallSystem;
    using Kind = System::PathKind;

    M machine;
    System& sys = machine.System();
    const std::string root = machine.Root();

    std::string At(const std::string& leaf) const { return root + "\\" + leaf; }
    // A link the test cannot go on without.
    void Link(const std::string& target, const std::string& link, bool folder) {
        const std::string problem = machine.MakeLink(target, link, folder);
        ASSERT_EQ(problem, "") << "the link at " << link << " could not be planted";
        ASSERT_TRUE(machine.IsLink(link));
    }
    std::string State(const System::PathState& state) const {
        const char* kinds[] = {"missing", "file", "folder", "unknown"};
        return std::string(kinds[static_cast<int>(state.Kind)]) +
               (state.ReparsePoint ? " link" : "") +
               (state.Error.empty() ? "" : " (" + state.Error + ")");
    }
};

TYPED_TEST_SUITE_P(InstallSystemContract);

// A look at a name, by its path or through a held folder, sees a link or
// junction as itself: what it leads to cannot be trusted to stay.
TYPED_TEST_P(InstallSystemContract, ALookSeesALinkAsALink) {
    auto& m = this->machine;
    m.MakeFolder(this->At("másik mappa"));
    m.MakeFolder(this->At("mappa"));
    m.WriteFile(this->At("fájl.ini"), "ours");
    this->Link(this->At("másik mappa"), this->At("csatolás"), true);
    const struct {
        const char* leaf;
        std::string state;
    } cases[] = {
        {"nincs", "missing"},
        {"fájl.ini", "file"},
        {"mappa", "folder"},
        {"csatolás", "folder link"},
    };
    typename TestFixture::System::HeldFolder held = this->sys.HoldFolder(this->root, false);
    ASSERT_TRUE(held.Hold);
    for (const auto& c : cases) {
        EXPECT_EQ(this->State(this->sys.QueryPath(this->At(c.leaf))), c.state) << c.leaf;
        EXPECT_EQ(this->State(this->sys.QueryIn(*held.Hold, c.leaf)), c.state) << c.leaf;
    }
    // A hold of a link is a hold of something that is not the folder.
    const auto byPath = this->sys.HoldFolder(this->At("csatolás"), true);
    EXPECT_TRUE(byPath.Self.ReparsePoint) << this->State(byPath.Self);
    const auto inside = this->sys.HoldFolderIn(*held.Hold, "csatolás", true, false);
    EXPECT_TRUE(inside.Self.ReparsePoint) << this->State(inside.Self);
}

// A move without `replace` never takes a name that anything holds: refused
// as TargetTaken, and both names keep what they had. With `replace` a file
// at the name goes in the same step.
TYPED_TEST_P(InstallSystemContract, AMoveWithoutReplaceOntoATakenNameIsRefused) {
    auto& m = this->machine;
    m.MakeFolder(this->At("másik mappa"));
    for (const bool inHold : {false, true}) {
        SCOPED_TRACE(inHold ? "through a held folder" : "by path");
        const std::string k = inHold ? " 2" : " 1";
        const std::string from = "új" + k, file = "fájl" + k, folder = "mappa" + k,
                          link = "csatolás" + k, free = "szabad" + k;
        m.WriteFile(this->At(from), "new");
        m.WriteFile(this->At(file), "earlier");
        m.MakeFolder(this->At(folder));
        this->Link(this->At("másik mappa"), this->At(link), true);
        typename TestFixture::System::HeldFolder held = this->sys.HoldFolder(this->root, false);
        ASSERT_TRUE(held.Hold);
        const auto move = [&](const std::string& a, const std::string& b, bool replace) {
            return inHold ? this->sys.RenameIn(*held.Hold, a, b, replace)
                          : this->sys.RenameFile(this->At(a), this->At(b), replace);
        };
        for (const std::string& taken : {file, folder, link}) {
            const auto refused = move(from, taken, false);
            EXPECT_FALSE(refused) << taken;
            EXPECT_TRUE(refused.TargetTaken) << taken << ": " << refused.Error;
            EXPECT_EQ(m.ReadFile(this->At(from)), "new") << taken;
        }
        EXPECT_EQ(m.ReadFile(this->At(file)), "earlier");
        EXPECT_TRUE(m.IsLink(this->At(link)));
        EXPECT_FALSE(m.IsLink(this->At(folder)));
        EXPECT_FALSE(m.Exists(this->At("másik mappa\\" + from)));

        const auto moved = move(from, free, false);
        EXPECT_TRUE(moved) << moved.Error;
        EXPECT_FALSE(moved.TargetTaken);
        EXPECT_FALSE(m.Exists(this->At(from)));
        EXPECT_EQ(m.ReadFile(this->At(free)), "new");
        const auto replaced = move(free, file, true);
        EXPECT_TRUE(replaced) << replaced.Error;
        EXPECT_EQ(m.ReadFile(this->At(file)), "new");
        EXPECT_FALSE(m.Exists(this->At(free)));
    }
}

// A link to a folder is moved and removed as itself, by path and through a
// held folder, never what it leads to: that stays where it is, as it was,
// an empty folder and a full one alike. Where the system can only open what
// a link leads to (Wine, for a link made on its Unix side), the call is
// refused and the link stays too.
TYPED_TEST_P(InstallSystemContract, AFolderLinkIsMovedAndRemovedAsItself) {
    auto& m = this->machine;
    using Removal = std::function<typename TestFixture::System::Result(
        typename TestFixture::System::FolderHold&, const std::string&)>;
    const struct {
        const char* how;
        bool inHold;
        Removal remove;
    } cases[] = {
        {"by path, removed as a file", false,
         [&](auto&, const std::string& leaf) { return this->sys.RemoveFile(this->At(leaf)); }},
        {"by path, removed as a folder", false,
         [&](auto&, const std::string& leaf) { return this->sys.RemoveFolder(this->At(leaf)); }},
        {"through a held folder", true,
         [&](auto& hold, const std::string& leaf) { return this->sys.RemoveIn(hold, leaf); }},
    };
    int n = 0;
    for (const auto& c : cases)
        for (const bool empty : {true, false}) {
            const std::string how = std::string(c.how) + (empty ? ", empty" : ", full");
            const std::string k = std::to_string(++n);
            const std::string target = this->At("másik " + k), link = "csatolás " + k,
                              moved = "áthelyezve " + k;
            m.MakeFolder(target);
            if (!empty)
                m.WriteFile(target + "\\benne.txt", "inside");
            const auto untouched = [&](const std::string& when) {
                EXPECT_TRUE(m.Exists(target) && !m.IsLink(target)) << how << when;
                if (!empty) {
                    EXPECT_EQ(m.ReadFile(target + "\\benne.txt"), "inside") << how << when;
                }
            };
            this->Link(target, this->At(link), true);
            typename TestFixture::System::HeldFolder held = this->sys.HoldFolder(this->root, false);
            ASSERT_TRUE(held.Hold);
            const auto movedLink =
                c.inHold ? this->sys.RenameIn(*held.Hold, link, moved, false)
                         : this->sys.RenameFile(this->At(link), this->At(moved), false);
            const std::string at = movedLink ? moved : link;
            EXPECT_EQ(m.Exists(this->At(link)), !movedLink) << how;
            EXPECT_TRUE(m.IsLink(this->At(at))) << how << ": " << movedLink.Error;
            EXPECT_FALSE(movedLink.TargetTaken) << how;
            untouched(movedLink ? ", moved" : ", its move refused");
            const auto removed = c.remove(*held.Hold, at);
            EXPECT_EQ(m.Exists(this->At(at)), !removed) << how << ": " << removed.Error;
            EXPECT_TRUE(removed || m.IsLink(this->At(at))) << how;
            untouched(removed ? ", removed" : ", its removal refused");
            if (!movedLink || !removed)
                std::cout << "[ link kept ] " << how << ": " << movedLink.Error << " / "
                          << removed.Error << "\n";
        }
}

// The same of a link to a file, where the machine can plant one (Wine shows
// a link made on its Unix side to a file as that file, and makes none
// itself): seen as a link, moved, replaced and removed as itself, and a
// name it takes is refused to a move without `replace`.
TYPED_TEST_P(InstallSystemContract, AFileLinkIsSeenMovedAndRemovedAsItself) {
    auto& m = this->machine;
    m.WriteFile(this->At("másik.ini"), "someone else's");
    if (const std::string problem = m.MakeLink(this->At("másik.ini"), this->At("próba"), false);
        !problem.empty() || !m.IsLink(this->At("próba")))
        GTEST_SKIP() << "no link to a file can be planted here: " << problem;
    ASSERT_TRUE(this->sys.RemoveFile(this->At("próba")));
    for (const bool inHold : {false, true}) {
        SCOPED_TRACE(inHold ? "through a held folder" : "by path");
        typename TestFixture::System::HeldFolder held = this->sys.HoldFolder(this->root, false);
        ASSERT_TRUE(held.Hold);
        const auto move = [&](const std::string& from, const std::string& to, bool replace) {
            return inHold ? this->sys.RenameIn(*held.Hold, from, to, replace)
                          : this->sys.RenameFile(this->At(from), this->At(to), replace);
        };
        this->Link(this->At("másik.ini"), this->At("hivatkozás.ini"), false);
        const auto look = inHold ? this->sys.QueryIn(*held.Hold, "hivatkozás.ini")
                                 : this->sys.QueryPath(this->At("hivatkozás.ini"));
        EXPECT_EQ(this->State(look), "file link");

        m.WriteFile(this->At("új.ini"), "new");
        const auto refused = move("új.ini", "hivatkozás.ini", false);
        EXPECT_TRUE(refused.TargetTaken) << refused.Error;
        EXPECT_TRUE(m.IsLink(this->At("hivatkozás.ini")));
        const auto moved = move("hivatkozás.ini", "áthelyezve.ini", false);
        EXPECT_TRUE(moved) << moved.Error;
        EXPECT_TRUE(m.IsLink(this->At("áthelyezve.ini")));
        EXPECT_FALSE(m.Exists(this->At("hivatkozás.ini")));
        const auto replaced = move("új.ini", "áthelyezve.ini", true);
        EXPECT_TRUE(replaced) << replaced.Error;
        EXPECT_FALSE(m.IsLink(this->At("áthelyezve.ini"))) << "the link itself replaced";
        EXPECT_EQ(m.ReadFile(this->At("áthelyezve.ini")), "new");
        EXPECT_EQ(m.ReadFile(this->At("másik.ini")), "someone else's");

        this->Link(this->At("másik.ini"), this->At("hivatkozás.ini"), false);
        const auto removed = inHold ? this->sys.RemoveIn(*held.Hold, "hivatkozás.ini")
                                    : this->sys.RemoveFile(this->At("hivatkozás.ini"));
        EXPECT_TRUE(removed) << removed.Error;
        EXPECT_FALSE(m.Exists(this->At("hivatkozás.ini")));
        EXPECT_EQ(m.ReadFile(this->At("másik.ini")), "someone else's");
        EXPECT_TRUE(this->sys.RemoveFile(this->At("áthelyezve.ini")));
    }
}

// What the by-path removals take and refuse; nothing there counts as removed.
TYPED_TEST_P(InstallSystemContract, RemovalsTakeOnlyWhatTheySay) {
    auto& m = this->machine;
    m.WriteFile(this->At("mappa\\benne.txt"), "inside");
    const auto file = this->sys.RemoveFile(this->At("mappa"));
    EXPECT_FALSE(file) << "a folder is no file";
    const auto full = this->sys.RemoveFolder(this->At("mappa"));
    EXPECT_FALSE(full) << "not empty";
    EXPECT_FALSE(full.Error.empty());
    EXPECT_EQ(m.ReadFile(this->At("mappa\\benne.txt")), "inside");
    EXPECT_TRUE(this->sys.RemoveFile(this->At("nincs.txt")));
    EXPECT_TRUE(this->sys.RemoveFolder(this->At("nincs")));
    EXPECT_TRUE(this->sys.RemoveFile(this->At("mappa\\benne.txt")));
    EXPECT_TRUE(this->sys.RemoveFolder(this->At("mappa")));
    EXPECT_FALSE(m.Exists(this->At("mappa")));
}

// Inside a held folder everything goes through the hold: a file made,
// looked at, moved with and without replacing and removed; a folder made in
// it, held through it and removed through its own hold.
TYPED_TEST_P(InstallSystemContract, InsideAHeldFolderEverythingGoesThroughTheHold) {
    auto& m = this->machine;
    auto& sys = this->sys;
    const std::string folder = this->At("adat");
    m.MakeFolder(folder);
    typename TestFixture::System::HeldFolder held = sys.HoldFolder(folder, true);
    ASSERT_TRUE(held.Hold);
    ASSERT_EQ(held.Self.Kind, TestFixture::Kind::Folder);
    EXPECT_TRUE(held.OwnerTrusted) << held.Owner;
    EXPECT_EQ(held.Hold->Path(), folder);
    auto& hold = *held.Hold;

    {
        BinaryFile file = hold.Handle().CreateNew(PathFromUtf8("Zelvona.ini.zelvona-tmp"));
        ASSERT_EQ(file.Write("new", 3), 3u);
    }
    EXPECT_EQ(sys.QueryIn(hold, "Zelvona.ini.zelvona-tmp").Kind, TestFixture::Kind::File);
    EXPECT_EQ(sys.QueryIn(hold, "Zelvona.ini").Kind, TestFixture::Kind::Missing);
    m.WriteFile(folder + "\\Zelvona.ini", "earlier");
    EXPECT_TRUE(sys.RenameIn(hold, "Zelvona.ini", "Zelvona.ini.zelvona-old", true));
    EXPECT_TRUE(sys.RenameIn(hold, "Zelvona.ini.zelvona-tmp", "Zelvona.ini", true));
    EXPECT_EQ(m.ReadFile(folder + "\\Zelvona.ini"), "new");
    EXPECT_EQ(m.ReadFile(folder + "\\Zelvona.ini.zelvona-old"), "earlier");
    EXPECT_TRUE(sys.RemoveIn(hold, "Zelvona.ini.zelvona-old"));
    EXPECT_FALSE(m.Exists(folder + "\\Zelvona.ini.zelvona-old"));
    EXPECT_TRUE(sys.RemoveIn(hold, "Zelvona.ini.zelvona-old")) << "nothing there is removed";
    EXPECT_FALSE(sys.RemoveIn(hold, "..")) << "a leaf only";

    EXPECT_TRUE(sys.CreateFolderIn(hold, "data"));
    EXPECT_TRUE(sys.CreateFolderIn(hold, "data")) << "one there counts as made";
    EXPECT_FALSE(sys.CreateFolderIn(hold, "Zelvona.ini")) << "a file in its place";
    EXPECT_EQ(sys.QueryIn(hold, "data").Kind, TestFixture::Kind::Folder);
    EXPECT_FALSE(sys.RemoveIn(hold, "data")) << "a folder is no file";
    typename TestFixture::System::HeldFolder data = sys.HoldFolderIn(hold, "data", true, true);
    ASSERT_TRUE(data.Hold);
    EXPECT_EQ(data.Self.Kind, TestFixture::Kind::Folder);
    EXPECT_FALSE(data.Self.ReparsePoint);
    EXPECT_TRUE(data.OwnerTrusted) << data.Owner;
    EXPECT_EQ(data.Hold->Path(), folder + "\\data");
    const auto missing = sys.HoldFolderIn(hold, "nincs", false, false);
    EXPECT_EQ(missing.Self.Kind, TestFixture::Kind::Missing);
    EXPECT_FALSE(missing.Hold);
    m.WriteFile(folder + "\\data\\x", "x");
    EXPECT_FALSE(sys.RemoveHeldFolder(*data.Hold)) << "not empty";
    EXPECT_TRUE(sys.RemoveIn(*data.Hold, "x"));
    EXPECT_TRUE(sys.RemoveHeldFolder(*data.Hold)) << "empty";
    EXPECT_FALSE(m.Exists(folder + "\\data"));
}

// A held folder cannot be moved by another process, nor one held through it,
// until it is let go: a folder found and one the run made alike.
TYPED_TEST_P(InstallSystemContract, AnotherProcessCannotMoveAHeldFolderUntilItIsLetGo) {
    auto& m = this->machine;
    auto& sys = this->sys;
    const std::string folder = this->At("adat"), aside = this->At("adat régi");
    m.MakeFolder(folder);
    {
        typename TestFixture::System::HeldFolder held = sys.HoldFolder(folder, false);
        ASSERT_TRUE(held.Hold);
        EXPECT_FALSE(m.AnotherProcessMoves(folder, aside));
        EXPECT_TRUE(m.Exists(folder));
        EXPECT_TRUE(sys.CreateFolderIn(*held.Hold, "data"));
        for (const bool made : {false, true}) {
            typename TestFixture::System::HeldFolder data =
                sys.HoldFolderIn(*held.Hold, "data", false, made);
            ASSERT_TRUE(data.Hold);
            EXPECT_FALSE(m.AnotherProcessMoves(folder + "\\data", folder + "\\data2")) << made;
        }
    }
    {
        m.MakeFolder(this->At("új"));
        typename TestFixture::System::HeldFolder made = sys.HoldMadeFolder(this->At("új"), false);
        ASSERT_TRUE(made.Hold);
        EXPECT_FALSE(m.AnotherProcessMoves(this->At("új"), this->At("új régi")));
    }
    EXPECT_TRUE(m.AnotherProcessMoves(folder, aside));
    EXPECT_TRUE(m.Exists(aside + "\\data"));
    EXPECT_TRUE(m.AnotherProcessMoves(this->At("új"), this->At("új régi")));
}

// What no share mode stops: the folder's name made to lead elsewhere while it
// is held. No step through the hold reaches where the name leads now; what
// the system carries out lands in the folder that was held. (Wine refuses a
// move and a hold inside a folder moved from its Unix side, "invalid
// handle", and leaves a removal there undone.)
TYPED_TEST_P(InstallSystemContract, TheFoldersNameMadeToLeadElsewhereRedirectsNothing) {
    auto& m = this->machine;
    auto& sys = this->sys;
    const std::string folder = this->At("adat"), moved = this->At("adat el"),
                      victim = this->At("victim");
    m.WriteFile(victim + "\\Zelvona.ini.zelvona-old", "the other tree's");
    m.WriteFile(folder + "\\Zelvona.ini.zelvona-old", "ours");
    typename TestFixture::System::HeldFolder held = sys.HoldFolder(folder, false);
    ASSERT_TRUE(held.Hold);
    m.MoveBehindHolds(folder, moved);
    ASSERT_TRUE(m.Exists(moved)) << "moved behind the hold";
    this->Link(victim, folder, true);

    auto& hold = *held.Hold;
    EXPECT_EQ(sys.QueryIn(hold, "Zelvona.ini.zelvona-old").Kind, TestFixture::Kind::File);
    EXPECT_TRUE(sys.RemoveIn(hold, "Zelvona.ini.zelvona-old"));
    {
        BinaryFile file = hold.Handle().CreateNew(PathFromUtf8("Zelvona.ini.zelvona-tmp"));
        ASSERT_EQ(file.Write("new", 3), 3u);
    }
    EXPECT_TRUE(sys.CreateFolderIn(hold, "data"));
    const auto renamed = sys.RenameIn(hold, "Zelvona.ini.zelvona-tmp", "Zelvona.ini", true);
    typename TestFixture::System::HeldFolder data = sys.HoldFolderIn(hold, "data", false, true);
    if (data.Hold) {
        EXPECT_TRUE(sys.RemoveHeldFolder(*data.Hold));
    }

    EXPECT_FALSE(m.Exists(victim + "\\data"));
    EXPECT_FALSE(m.Exists(victim + "\\Zelvona.ini"));
    EXPECT_FALSE(m.Exists(victim + "\\Zelvona.ini.zelvona-tmp"));
    EXPECT_EQ(m.ReadFile(victim + "\\Zelvona.ini.zelvona-old"), "the other tree's");
    const std::string file = renamed ? "Zelvona.ini" : "Zelvona.ini.zelvona-tmp";
    EXPECT_EQ(m.Exists(moved + "\\data"), !data.Hold) << data.Self.Error;
    EXPECT_EQ(m.ReadFile(moved + "\\" + file), "new");
}

// The registry's earlier state as a failed run needs it to put a value back:
// every value read as it is stored, its type and its bytes, whatever the
// type (a string and a number also as what a write of one leaves), and gone
// once deleted; a key goes with its values.
TYPED_TEST_P(InstallSystemContract, ARegistryValueIsReadAsItIsStored) {
    using install::RegistryPlace;
    using install::RegistryValue;
    using install::RegistryValueKind;
    auto& m = this->machine;
    auto& sys = this->sys;
    const auto utf16 = [](std::string_view text, int nuls) {
        std::string bytes;
        for (const char c : text)
            bytes += {c, '\0'}; // the test's texts are ASCII
        bytes.append(2 * nuls, '\0');
        return bytes;
    };
    m.ClearRegistry();
    for (const RegistryPlace place :
         {RegistryPlace::ProductSettings, RegistryPlace::UninstallEntry}) {
        SCOPED_TRACE(std::string(install::RegistryPath(place)));
        const auto none = sys.ReadRegistry(place, {"Szöveg"});
        EXPECT_TRUE(none.Read);
        EXPECT_FALSE(none.KeyExists);
        EXPECT_TRUE(none.Values.empty());

        m.PlantValue(place, "Szám", {PlantedValue::Dword, {}, 7});
        m.PlantValue(place, "Szöveg", {PlantedValue::Sz, "C:\\Zelvona ő", 0});
        const auto known = sys.ReadRegistry(place, {"Szöveg", "Hiányzik", "Szám"});
        EXPECT_TRUE(known.Read);
        EXPECT_TRUE(known.KeyExists);
        EXPECT_EQ(known.Values,
                  (std::vector<RegistryValue>{
                      install::StoredForm({"Szöveg", RegistryValueKind::String, "C:\\Zelvona ő", 0}),
                      install::StoredForm({"Szám", RegistryValueKind::Dword, "", 7})}));

        const struct {
            const char* what;
            PlantedValue value;
            uint32_t type;
            std::string bytes;
        } others[] = {
            {"REG_EXPAND_SZ", {PlantedValue::ExpandSz, "%SystemRoot%", 0}, 2,
             utf16("%SystemRoot%", 1)},
            {"REG_BINARY", {PlantedValue::Binary, std::string("\x01\x00\x02", 3), 0}, 3,
             std::string("\x01\x00\x02", 3)},
            {"REG_MULTI_SZ", {PlantedValue::MultiSz, "egy", 0}, 7, utf16("egy", 2)},
            {"REG_QWORD", {PlantedValue::Qword, {}, 0x0102}, 11,
             std::string("\x02\x01\0\0\0\0\0\0", 8)},
        };
        for (const auto& other : others) {
            m.PlantValue(place, "Más", other.value);
            const auto read = sys.ReadRegistry(place, {"Más"});
            EXPECT_TRUE(read.Read) << other.what;
            EXPECT_TRUE(read.KeyExists) << other.what;
            EXPECT_EQ(read.Values, (std::vector<RegistryValue>{{"Más", RegistryValueKind::Stored,
                                                                 {}, 0, other.type, other.bytes}}))
                << other.what;
            const auto deleted = sys.DeleteRegistryValue(place, "Más");
            EXPECT_TRUE(deleted) << other.what << ": " << deleted.Error;
            const auto after = sys.ReadRegistry(place, {"Más"});
            EXPECT_TRUE(after.Read) << other.what;
            EXPECT_TRUE(after.Values.empty()) << other.what;
        }
        EXPECT_TRUE(sys.DeleteRegistryValue(place, "Hiányzik")) << "missing counts as deleted";

        const auto key = sys.DeleteRegistryKey(place);
        EXPECT_TRUE(key) << key.Error;
        const auto gone = sys.ReadRegistry(place, {"Szöveg", "Szám"});
        EXPECT_TRUE(gone.Read);
        EXPECT_FALSE(gone.KeyExists);
        EXPECT_TRUE(gone.Values.empty());
        EXPECT_TRUE(sys.DeleteRegistryKey(place)) << "missing counts as deleted";
    }
    m.ClearRegistry();
}

REGISTER_TYPED_TEST_SUITE_P(InstallSystemContract, ALookSeesALinkAsALink,
                            AMoveWithoutReplaceOntoATakenNameIsRefused,
                            AFolderLinkIsMovedAndRemovedAsItself,
                            AFileLinkIsSeenMovedAndRemovedAsItself, RemovalsTakeOnlyWhatTheySay,
                            InsideAHeldFolderEverythingGoesThroughTheHold,
                            AnotherProcessCannotMoveAHeldFolderUntilItIsLetGo,
                            TheFoldersNameMadeToLeadElsewhereRedirectsNothing,
                            ARegistryValueIsReadAsItIsStored);

} // namespace zelvona::test

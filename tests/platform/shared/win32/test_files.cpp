// The file manager and files of the Windows CE binding, over the host's file
// calls, in a fresh temporary data folder per test.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BareTestApp.h"
#include "BigPack.h"
#include "CApp.h"
#include "CBigFileReader.h"
#include "CFileInputStream.h"
#include "CFileMgr_Win32.h"
#include "CSingleton.h"
#include "CStrWChar.h"
#include "Debug.h"
#include "FileUtil.h"
#include "HostFiles.h"
#include "ICFile.h"
#include "ICFileMgr.h"

namespace fs = std::filesystem;

namespace {

std::u16string Widen(const std::string& s) {
  std::u16string w;
  for (unsigned char c : s) w.push_back(c);  // test paths are ASCII
  return w;
}

// The host path in the binding's form: '\' separators.
std::u16string WinPath(const fs::path& p) {
  std::u16string w = Widen(p.string());
  for (char16_t& c : w) {
    if (c == u'/') c = u'\\';
  }
  return w;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& p, const std::string& data) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

const u8* Bytes(const std::string& s) { return reinterpret_cast<const u8*>(s.data()); }

// A fresh data folder (STRUMVALE_DATA_DIR) and an application object with a
// singleton table; the file manager is made on first use.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AssertReset();
    std::random_device rd;
    for (int i = 0; i < 100; ++i) {
      m_dir = fs::temp_directory_path() / ("sv_files_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
      if (fs::create_directory(m_dir)) break;
    }
    ASSERT_TRUE(fs::is_directory(m_dir));
    ::setenv("STRUMVALE_DATA_DIR", m_dir.c_str(), 1);
    ASSERT_TRUE(m_app.InstallWithSingletonTable(16, 8));
    m_mgr = ICFileMgr::GetInstance();
    ASSERT_NE(m_mgr, nullptr);
  }
  void TearDown() override {
    CApp::SetInstance(nullptr);
    ::unsetenv("STRUMVALE_DATA_DIR");
    std::error_code ec;
    fs::remove_all(m_dir, ec);
    AssertReset();
  }

  std::u16string P(const std::string& name) const { return WinPath(m_dir / name); }

  fs::path m_dir;
  CBareTestApp m_app;
  ICFileMgr* m_mgr = nullptr;
};

// ---- the manager ------------------------------------------------------------

TEST_F(FilesTest, FoldersAreTheDataFolder) {
  const std::u16string dir = WinPath(m_dir);
  EXPECT_EQ(std::u16string(m_mgr->GetReadOnlyDir()), dir);
  EXPECT_EQ(std::u16string(m_mgr->GetWritableDir()), dir);
  EXPECT_EQ(std::u16string(m_mgr->GetSeparator()), u"\\");
  EXPECT_EQ(m_mgr->GetFreeSpace(), 0x7FFFFFFFu);

  CStrWChar path;
  MakeReadOnlyPath(path, u"strumvale5.big");
  EXPECT_EQ(std::u16string(path.GetBuffer()), dir + u"\\strumvale5.big");
  MakeWritablePath(path, u"device.conf");
  EXPECT_EQ(std::u16string(path.GetBuffer()), dir + u"\\device.conf");
}

// The binding's manager with empty folders (a platform whose files lie in
// the current folder).
class CFolderlessFileMgr : public CFileMgr_Win32 {
 public:
  const char16_t* GetReadOnlyDir() override { return u""; }
  const char16_t* GetWritableDir() override { return u""; }
};

TEST_F(FilesTest, EmptyFoldersGiveTheBareName) {
  delete m_mgr;
  m_mgr = new CFolderlessFileMgr();  // the application's singleton table frees it
  ASSERT_EQ(ICFileMgr::GetInstance(), m_mgr);
  using MakePath = void (*)(CStrWChar&, const char16_t*);
  const MakePath makers[] = {&MakeReadOnlyPath, &MakeWritablePath};
  for (MakePath make : makers) {
    CStrWChar path;
    make(path, u"device.conf");
    EXPECT_EQ(std::u16string(path.GetBuffer()), u"device.conf");
  }
}

TEST_F(FilesTest, WithoutTheOverrideTheFolderIsTheProgramsOwn) {
  // Deleting the manager leaves the table and clears the cached pointer.
  delete m_mgr;
  EXPECT_EQ(m_app.m_pFileMgr, nullptr);
  EXPECT_EQ(CSingleton::Find(ClassId_ICFileMgr), nullptr);
  ::unsetenv("STRUMVALE_DATA_DIR");
  ICFileMgr* mgr = ICFileMgr::GetInstance();
  ASSERT_NE(mgr, nullptr);
  EXPECT_EQ(std::u16string(mgr->GetReadOnlyDir()), WinPath(fs::read_symlink("/proc/self/exe").parent_path()));
}

TEST_F(FilesTest, TheManagerIsOneSingleton) {
  EXPECT_EQ(m_mgr->GetClassId(), 0x70FA1BDFu);
  EXPECT_EQ(CSingleton::Find(0x70FA1BDF), m_mgr);
  EXPECT_EQ(m_app.m_pFileMgr, m_mgr);
  EXPECT_EQ(ICFileMgr::GetInstance(), m_mgr);
  // Without an application object there is none.
  CApp::SetInstance(nullptr);
  EXPECT_EQ(ICFileMgr::GetInstance(), nullptr);
  CApp::SetInstance(&m_app);
}

TEST_F(FilesTest, ReservedOperationsAreRefused) {
  EXPECT_FALSE(m_mgr->ReservedOp1(nullptr));
  EXPECT_FALSE(m_mgr->ReservedOp2(nullptr));
  EXPECT_FALSE(m_mgr->ReservedOp3(nullptr));
  EXPECT_EQ(AssertGetCount(), 3u);
  EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
}

// ---- open modes ---------------------------------------------------------------

TEST_F(FilesTest, OpenModes) {
  struct Case {
    bool exists;
    i32 mode;
    bool opens;
    std::string after;  // the file's content after writing "xy" (when opened for writing)
  };
  const Case cases[] = {
      {false, 0, false, ""},      {true, 0, true, "ABCDEF"},  {false, 1, true, "xy"},
      {true, 1, true, "xy"},      {false, 2, true, "xy"},     {true, 2, true, "xyCDEF"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = std::string("file_") + static_cast<char>('a' + n++);
    if (c.exists) WriteAll(m_dir / name, "ABCDEF");
    ICFile* f = m_mgr->Open(P(name).c_str(), c.mode);
    ASSERT_EQ(f != nullptr, c.opens) << name;
    if (f == nullptr) {
      EXPECT_FALSE(fs::exists(m_dir / name));
      continue;
    }
    EXPECT_EQ(f->GetClassId(), 0x02D70FA5u);
    EXPECT_TRUE(f->IsOpen());
    EXPECT_EQ(f->Tell(), 0u);
    if (c.mode != 0) {
      EXPECT_EQ(f->Write("xy", 2), 2u);
      u8 b;
      EXPECT_EQ(f->Read(&b, 1), 0u);  // opened for writing only
    } else {
      char buf[8] = {};
      EXPECT_EQ(f->Read(buf, 8), 6u);
      EXPECT_EQ(std::string(buf), "ABCDEF");
      EXPECT_EQ(f->Write("xy", 2), 0u);  // opened for reading only
      EXPECT_FALSE(f->Flush());
    }
    m_mgr->Close(f);
    EXPECT_EQ(ReadAll(m_dir / name), c.after) << name;
  }
  m_mgr->Close(nullptr);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(FilesTest, OpenRefusals) {
  EXPECT_EQ(m_mgr->Open(nullptr, 0), nullptr);
  EXPECT_EQ(m_mgr->Open(P("x").c_str(), 3), nullptr);
  EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
  EXPECT_FALSE(fs::exists(m_dir / "x"));
  // A folder is no file, in any mode.
  fs::create_directory(m_dir / "sub");
  for (i32 mode : {0, 1, 2}) EXPECT_EQ(m_mgr->Open(P("sub").c_str(), mode), nullptr) << mode;
  EXPECT_TRUE(fs::is_directory(m_dir / "sub"));
  // A missing folder on the way.
  EXPECT_EQ(m_mgr->Open(P("nowhere\\x").c_str(), 1), nullptr);
}

TEST_F(FilesTest, FilesAreSharedForReadingOnly) {
  WriteAll(m_dir / "s", "data");
  ICFile* r1 = m_mgr->Open(P("s").c_str(), 0);
  ICFile* r2 = m_mgr->Open(P("s").c_str(), 0);
  ASSERT_NE(r1, nullptr);
  ASSERT_NE(r2, nullptr);
  EXPECT_EQ(m_mgr->Open(P("s").c_str(), 1), nullptr);  // would truncate under the readers
  EXPECT_FALSE(m_mgr->Delete(P("s").c_str()));
  EXPECT_FALSE(m_mgr->Rename(P("s").c_str(), P("t").c_str()));
  m_mgr->Close(r1);
  m_mgr->Close(r2);
  EXPECT_EQ(ReadAll(m_dir / "s"), "data");
  ICFile* w = m_mgr->Open(P("s").c_str(), 2);
  ASSERT_NE(w, nullptr);
  // A writer shares reading, but a reader does not share writing.
  EXPECT_EQ(m_mgr->Open(P("s").c_str(), 0), nullptr);
  m_mgr->Close(w);
  EXPECT_TRUE(m_mgr->Delete(P("s").c_str()));
}

// ---- position, reading and writing ------------------------------------------

TEST_F(FilesTest, SeekAndTell) {
  WriteAll(m_dir / "p", "0123456789");
  ICFile* f = m_mgr->Open(P("p").c_str(), 0);
  ASSERT_NE(f, nullptr);
  struct Step {
    i32 offset;
    i32 origin;
    bool ok;
    u32 tell;
  };
  const Step steps[] = {
      {4, 0, true, 4}, {2, 1, true, 6}, {-3, 1, true, 3}, {-1, 2, true, 9},
      {0, 2, true, 10}, {5, 2, true, 15},  // beyond the end is a position too
      {-20, 1, false, 15}, {-1, 0, false, 15}, {0, 0, true, 0},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(f->Seek(s.offset, s.origin), s.ok) << s.offset << "," << s.origin;
    EXPECT_EQ(f->Tell(), s.tell) << s.offset << "," << s.origin;
  }
  EXPECT_FALSE(f->Seek(0, 3));
  EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
  ASSERT_TRUE(f->Seek(7, 0));
  char buf[8] = {};
  EXPECT_EQ(f->Read(buf, 8), 3u);  // what is left
  EXPECT_EQ(std::string(buf), "789");
  EXPECT_EQ(f->Read(buf, 8), 0u);
  m_mgr->Close(f);

  // Writing past the end grows the file.
  ICFile* w = m_mgr->Open(P("p").c_str(), 2);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->Seek(12, 0));
  EXPECT_EQ(w->Write("Z", 1), 1u);
  EXPECT_TRUE(w->Flush());
  m_mgr->Close(w);
  EXPECT_EQ(ReadAll(m_dir / "p"), std::string("0123456789\0\0Z", 13));
}

TEST_F(FilesTest, ExistsAndSizes) {
  WriteAll(m_dir / "empty", "");
  WriteAll(m_dir / "five", "12345");
  fs::create_directory(m_dir / "dir");
  EXPECT_FALSE(m_mgr->Exists(P("missing").c_str()));
  EXPECT_TRUE(m_mgr->Exists(P("empty").c_str()));
  EXPECT_TRUE(m_mgr->Exists(P("five").c_str()));
  EXPECT_FALSE(m_mgr->Exists(P("dir").c_str()));
  EXPECT_FALSE(m_mgr->Exists(nullptr));
  EXPECT_EQ(m_mgr->GetSize(P("missing").c_str()), 0u);
  EXPECT_EQ(m_mgr->GetSize(P("empty").c_str()), 0u);
  EXPECT_EQ(m_mgr->GetSize(P("five").c_str()), 5u);
  EXPECT_EQ(m_mgr->GetSize(P("dir").c_str()), 0u);
  EXPECT_EQ(m_mgr->GetSize(nullptr), 0u);
}

TEST_F(FilesTest, RenameNeverReplaces) {
  WriteAll(m_dir / "a", "AAA");
  WriteAll(m_dir / "b", "BBB");
  EXPECT_FALSE(m_mgr->Rename(P("a").c_str(), P("b").c_str()));
  EXPECT_EQ(ReadAll(m_dir / "a"), "AAA");
  EXPECT_EQ(ReadAll(m_dir / "b"), "BBB");
  EXPECT_TRUE(m_mgr->Rename(P("a").c_str(), P("c").c_str()));
  EXPECT_FALSE(fs::exists(m_dir / "a"));
  EXPECT_EQ(ReadAll(m_dir / "c"), "AAA");
  EXPECT_FALSE(m_mgr->Rename(P("missing").c_str(), P("d").c_str()));
  EXPECT_FALSE(m_mgr->Rename(nullptr, P("d").c_str()));
  EXPECT_FALSE(m_mgr->Rename(P("c").c_str(), nullptr));
}

TEST_F(FilesTest, Delete) {
  WriteAll(m_dir / "a", "A");
  fs::create_directory(m_dir / "dir");
  EXPECT_TRUE(m_mgr->Delete(P("a").c_str()));
  EXPECT_FALSE(fs::exists(m_dir / "a"));
  EXPECT_FALSE(m_mgr->Delete(P("a").c_str()));
  EXPECT_FALSE(m_mgr->Delete(P("dir").c_str()));
  EXPECT_TRUE(fs::is_directory(m_dir / "dir"));
  EXPECT_FALSE(m_mgr->Delete(nullptr));
}

TEST_F(FilesTest, ForwardAndBackwardSlashesReachTheSameFile) {
  WriteAll(m_dir / "slash", "same");
  const std::u16string forward = Widen((m_dir / "slash").string());
  EXPECT_EQ(m_mgr->GetSize(forward.c_str()), 4u);
  EXPECT_EQ(m_mgr->GetSize(P("slash").c_str()), 4u);
}

TEST_F(FilesTest, NonAsciiNamesAreUtf8OnDisk) {
  // e-acute, the euro sign and a character outside the basic plane.
  const std::u16string name = u"s\u00E9\u20AC\U0001F3B8.dat";
  const std::u16string path = WinPath(m_dir) + u"\\" + name;
  ASSERT_TRUE(WriteWholeFile(path.c_str(), Bytes("ok"), 2));
  EXPECT_EQ(ReadAll(m_dir / std::string("s\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB8.dat")), "ok");
}

// ---- path helpers -------------------------------------------------------------

TEST_F(FilesTest, DirectoryAndFileNameParts) {
  struct Case {
    const char16_t* path;
    const char16_t* dir;
    const char16_t* name;
  };
  const Case cases[] = {
      {u"\\a\\b\\c.dat", u"\\a\\b", u"c.dat"},
      {u"a\\b", u"a", u"b"},
      {u"\\c.dat", u"\\", u"c.dat"},  // the only separator leads: the root
      {u"c.dat", u"", u"c.dat"},
      {u"a\\", u"a", u""},
      {u"", u"", u""},
      {nullptr, u"", u""},
  };
  for (const Case& c : cases) {
    CStrWChar dir(u"junk"), name(u"junk");
    GetDirectoryPart(dir, c.path);
    GetFileNamePart(name, c.path);
    EXPECT_EQ(std::u16string(dir.GetBuffer() ? dir.GetBuffer() : u""), c.dir);
    EXPECT_EQ(std::u16string(name.GetBuffer() ? name.GetBuffer() : u""), c.name);
  }
}

// ---- whole files ----------------------------------------------------------------

TEST_F(FilesTest, WholeFileEdges) {
  u8 buf[8] = {};
  EXPECT_TRUE(ReadWholeFile(P("missing").c_str(), buf, 0));  // nothing to read
  EXPECT_TRUE(ReadWholeFile(P("missing").c_str(), nullptr, 4));
  EXPECT_FALSE(ReadWholeFile(P("missing").c_str(), buf, 4));
  EXPECT_FALSE(WriteWholeFile(P("w").c_str(), Bytes("x"), 0));  // nothing to write
  EXPECT_FALSE(WriteWholeFile(P("w").c_str(), nullptr, 1));
  EXPECT_FALSE(WriteWholeFile(P("w").c_str(), Bytes("x"), -1));
  EXPECT_FALSE(fs::exists(m_dir / "w"));

  ASSERT_TRUE(WriteWholeFile(P("w").c_str(), Bytes("hello"), 5));
  EXPECT_TRUE(ReadWholeFile(P("w").c_str(), buf, 5));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "hello");
  EXPECT_TRUE(ReadWholeFile(P("w").c_str(), buf, 3));   // a prefix is fine
  EXPECT_FALSE(ReadWholeFile(P("w").c_str(), buf, 6));  // more than there is
  ASSERT_TRUE(WriteWholeFile(P("w").c_str(), Bytes("ab"), 2));
  EXPECT_EQ(ReadAll(m_dir / "w"), "ab");  // truncated first

  // The writable-folder forms take bare names.
  ASSERT_TRUE(WriteWritableFile(u"save.dat", Bytes("SAVE"), 4));
  EXPECT_EQ(ReadAll(m_dir / "save.dat"), "SAVE");
  EXPECT_TRUE(ReadWritableFile(u"save.dat", buf, 4));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "SAVE");
  ASSERT_TRUE(SafeWriteWritableFile(u"save.dat", Bytes("NEW!"), 4));
  EXPECT_EQ(ReadAll(m_dir / "save.dat"), "NEW!");
}

// ---- the safe write -------------------------------------------------------------

TEST_F(FilesTest, SafeWriteReplacesTheTarget) {
  WriteAll(m_dir / "save.dat", "old content");
  ASSERT_TRUE(SafeWriteFile(P("save.dat").c_str(), Bytes("new"), 3));
  EXPECT_EQ(ReadAll(m_dir / "save.dat"), "new");
  EXPECT_FALSE(fs::exists(m_dir / "temp.dat"));
  // A new target.
  ASSERT_TRUE(SafeWriteFile(P("fresh.dat").c_str(), Bytes("fresh"), 5));
  EXPECT_EQ(ReadAll(m_dir / "fresh.dat"), "fresh");
  // A stale temporary file from an earlier crash is simply overwritten.
  WriteAll(m_dir / "temp.dat", std::string(10000, 'j'));
  ASSERT_TRUE(SafeWriteFile(P("save.dat").c_str(), Bytes("third"), 5));
  EXPECT_EQ(ReadAll(m_dir / "save.dat"), "third");
  EXPECT_FALSE(fs::exists(m_dir / "temp.dat"));
  // Only the two saves are left.
  size_t count = 0;
  for (const auto& e : fs::directory_iterator(m_dir)) count += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(count, 2u);
}

TEST_F(FilesTest, SafeWriteOfNothingDeletesTheTarget) {
  WriteAll(m_dir / "save.dat", "old");
  EXPECT_TRUE(SafeWriteFile(P("save.dat").c_str(), Bytes("x"), 0));
  EXPECT_FALSE(fs::exists(m_dir / "save.dat"));
  EXPECT_TRUE(SafeWriteFile(P("save.dat").c_str(), nullptr, 5));  // nothing there: still true
  EXPECT_FALSE(SafeWriteFile(nullptr, Bytes("x"), 1));
}

TEST_F(FilesTest, SafeWriteOfABareNameStaysInTheCurrentFolder) {
  const fs::path before = fs::current_path();
  fs::create_directory(m_dir / "cwd");
  fs::current_path(m_dir / "cwd");
  WriteAll("bare.dat", "old");
  const bool ok = SafeWriteFile(u"bare.dat", Bytes("new"), 3);
  fs::current_path(before);
  EXPECT_TRUE(ok);
  EXPECT_EQ(ReadAll(m_dir / "cwd" / "bare.dat"), "new");
  EXPECT_FALSE(fs::exists(m_dir / "cwd" / "temp.dat"));
  EXPECT_FALSE(fs::exists("/temp.dat"));
}

TEST_F(FilesTest, SafeWriteOfATargetNamedLikeTheTemporaryFile) {
  WriteAll(m_dir / "temp.dat", "old");
  ASSERT_TRUE(SafeWriteFile(P("temp.dat").c_str(), Bytes("new!"), 4));
  EXPECT_EQ(ReadAll(m_dir / "temp.dat"), "new!");
  EXPECT_FALSE(fs::exists(m_dir / "temp.dat~"));
}

// Every way the write can fail leaves the old target as it was (tests run as
// root, where permission bits stop nothing, so failures are made otherwise).
TEST_F(FilesTest, FailingSafeWritesKeepTheOldTarget) {
  const std::string data(5000, 'n');

  // The temporary file cannot be created: a folder of that name is in the way.
  WriteAll(m_dir / "save.dat", "old");
  fs::create_directory(m_dir / "temp.dat");
  EXPECT_FALSE(SafeWriteFile(P("save.dat").c_str(), Bytes(data), 5000));
  EXPECT_EQ(ReadAll(m_dir / "save.dat"), "old");
  EXPECT_TRUE(fs::is_directory(m_dir / "temp.dat"));
  fs::remove(m_dir / "temp.dat");

  // The storage is full while writing.
  fs::create_symlink("/dev/full", m_dir / "temp.dat");
  EXPECT_FALSE(SafeWriteFile(P("save.dat").c_str(), Bytes(data), 5000));
  EXPECT_EQ(ReadAll(m_dir / "save.dat"), "old");
  EXPECT_FALSE(fs::exists(fs::symlink_status(m_dir / "temp.dat")));  // cleaned up

  // The target cannot be replaced: it is a folder.
  fs::create_directory(m_dir / "folder.dat");
  WriteAll(m_dir / "folder.dat" / "inside", "kept");
  EXPECT_FALSE(SafeWriteFile(P("folder.dat").c_str(), Bytes(data), 5000));
  EXPECT_EQ(ReadAll(m_dir / "folder.dat" / "inside"), "kept");
  EXPECT_FALSE(fs::exists(m_dir / "temp.dat"));

  // The target's folder is missing.
  EXPECT_FALSE(SafeWriteFile(P("gone\\save.dat").c_str(), Bytes(data), 5000));
  EXPECT_FALSE(fs::exists(m_dir / "gone"));

  // The target is open elsewhere in the program.
  ICFile* reader = m_mgr->Open(P("save.dat").c_str(), 0);
  ASSERT_NE(reader, nullptr);
  EXPECT_FALSE(SafeWriteFile(P("save.dat").c_str(), Bytes(data), 5000));
  m_mgr->Close(reader);
  EXPECT_EQ(ReadAll(m_dir / "save.dat"), "old");
  EXPECT_FALSE(fs::exists(m_dir / "temp.dat"));
}

// A child process saves in a loop while the parent kills it at random
// moments; every time the file holds exactly the old or the new content.
TEST_F(FilesTest, SafeWriteSurvivesBeingKilled) {
  const std::string a(40000, 'a');
  std::string b(70001, 'b');
  b[0] = 'B';
  const fs::path target = m_dir / "crash.dat";
  WriteAll(target, a);
  const std::u16string path = P("crash.dat");

  // Kill within a few times the duration of one save after the child's
  // first completed save, so that kills land before, during and after the
  // saves that follow it. The child reports each completed save through a
  // pipe: on a loaded machine its start alone can take longer than the
  // window, and a kill before its first save would prove nothing.
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(SafeWriteFile(P("probe.dat").c_str(), Bytes(b), static_cast<u32>(b.size())));
  const auto perSave =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count() / 3;
  const u32 window = static_cast<u32>(std::min<long long>(4 * perSave + 1000, 50000));

  std::mt19937 rng(12345);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int kills = 0;
  int sawA = 0, sawB = 0;
  while (kills < 50 && std::chrono::steady_clock::now() < deadline) {
    int saved[2];
    ASSERT_EQ(::pipe(saved), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(saved[0]);
      for (u32 i = 0;; ++i) {
        const std::string& d = (i & 1) ? a : b;
        SafeWriteFile(path.c_str(), Bytes(d), static_cast<u32>(d.size()));
        if (i == 0 && ::write(saved[1], "s", 1) != 1) ::_exit(1);
      }
    }
    ::close(saved[1]);
    char report = 0;
    const bool firstSaveDone = ::read(saved[0], &report, 1) == 1;
    ::close(saved[0]);
    if (firstSaveDone) std::this_thread::sleep_for(std::chrono::microseconds(rng() % window));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(firstSaveDone) << "the child ended before its first save";
    ++kills;
    const std::string got = ReadAll(target);
    const bool isA = got == a;
    const bool isB = got == b;
    ASSERT_TRUE(isA || isB) << "kill " << kills << ": " << got.size() << " bytes";
    sawA += isA;
    sawB += isB;
  }
  EXPECT_GE(kills, 10);
  EXPECT_GT(sawB, 0);  // the child did save
}

// ---- file input stream -----------------------------------------------------------

TEST_F(FilesTest, FileInputStreamByName) {
  WriteAll(m_dir / "in.bin", std::string("\x12\x34\x56\x78\x9A", 5));
  CFileInputStream in;
  ASSERT_TRUE(in.Open(P("in.bin").c_str()));
  EXPECT_TRUE(in.IsOpen());
  EXPECT_EQ(in.GetSize(), 5u);
  in.SetByteSwap(true);
  EXPECT_EQ(in.ReadUInt32(), 0x12345678u);
  EXPECT_EQ(in.Available(), 1u);
  EXPECT_EQ(in.ReadUInt16(), 0u);  // one byte left
  EXPECT_TRUE(in.GetFail());
  EXPECT_EQ(in.Available(), 0u);
  in.Close();
  EXPECT_FALSE(in.IsOpen());
  // The file was given back: it can be deleted now.
  EXPECT_TRUE(m_mgr->Delete(P("in.bin").c_str()));

  WriteAll(m_dir / "empty", "");
  EXPECT_FALSE(in.Open(P("empty").c_str()));
  EXPECT_TRUE(in.GetFail());
  EXPECT_FALSE(in.Open(P("missing").c_str()));
  EXPECT_FALSE(in.Open(static_cast<const char16_t*>(nullptr)));
  EXPECT_FALSE(in.IsOpen());
}

TEST_F(FilesTest, FileInputStreamOverAnOpenFile) {
  WriteAll(m_dir / "f.bin", "0123456789");
  ICFile* f = m_mgr->Open(P("f.bin").c_str(), 0);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->Seek(3, 0));
  {
    CFileInputStream in;
    ASSERT_TRUE(in.Open(f));
    EXPECT_EQ(in.GetSize(), 10u);  // the whole file, wherever it stood
    EXPECT_EQ(f->Tell(), 3u);
    EXPECT_EQ(in.Available(), 7u);
    in.Skip(2);
    EXPECT_EQ(in.ReadUInt8(), '5');
    in.Skip(5);  // 4 left
    EXPECT_TRUE(in.GetFail());
    char buf[2] = {'q', 'q'};
    in.Read(buf, 2);
    EXPECT_EQ(buf[0], 0);
  }
  // The stream did not own the file.
  EXPECT_TRUE(f->IsOpen());
  EXPECT_EQ(f->Tell(), 6u);
  m_mgr->Close(f);
}

TEST_F(FilesTest, FileShorterThanMeasuredFailsTheReadAndZeroFills) {
  WriteAll(m_dir / "shrinks.bin", "0123456789");
  CFileInputStream in;
  ASSERT_TRUE(in.Open(P("shrinks.bin").c_str()));
  ASSERT_EQ(in.Available(), 10u);
  // Cut short by someone else after it was measured: the file gives 4 of
  // the 8 bytes asked for.
  fs::resize_file(m_dir / "shrinks.bin", 4);
  std::string buf(8, 'q');
  in.Read(buf.data(), 8);
  EXPECT_TRUE(in.GetFail());
  EXPECT_EQ(buf, std::string(8, '\0'));
  EXPECT_EQ(in.Available(), 0u);
}

TEST_F(FilesTest, WindowOnAFileStream) {
  WriteAll(m_dir / "w.bin", "headerPAYLOADtail");
  CFileInputStream file;
  ASSERT_TRUE(file.Open(P("w.bin").c_str()));
  file.Skip(6);
  CInputStream part;
  ASSERT_TRUE(part.Open(&file, 7));
  char buf[8] = {};
  part.Read(buf, 7);
  EXPECT_EQ(std::string(buf), "PAYLOAD");
  EXPECT_EQ(part.Available(), 0u);
  EXPECT_EQ(file.Available(), 4u);
}

// ---- the resource archive by path ------------------------------------------------

TEST_F(FilesTest, ArchiveOpensByPathThroughTheFileManager) {
  bigpack::Archive a;
  bigpack::Resource r;
  r.id = 7;
  r.compressed = true;
  r.data = {'p', 'i', 'c', 't', 'u', 'r', 'e'};
  a.resources.push_back(r);
  std::vector<u8> bytes;
  std::string error;
  ASSERT_TRUE(bigpack::WriteArchive(a, &bytes, &error)) << error;
  WriteAll(m_dir / "strumvale5.big", std::string(bytes.begin(), bytes.end()));

  CStrWChar path;
  MakeReadOnlyPath(path, u"strumvale5.big");
  CBigFileReader reader;
  ASSERT_TRUE(reader.Open(path.GetBuffer()));
  CInputStream window;
  ASSERT_TRUE(reader.Load(7, &window));
  char text[8] = {};
  window.Read(text, 7);
  EXPECT_FALSE(window.GetFail());
  EXPECT_EQ(std::string(text), "picture");

  // A missing file, no path, a file that is no archive, and no file manager
  // all give false and leave the reader closed.
  EXPECT_FALSE(reader.Open(P("missing.big").c_str()));
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_FALSE(reader.Open(static_cast<const char16_t*>(nullptr)));
  WriteAll(m_dir / "short.big", "BIG");
  EXPECT_FALSE(reader.Open(P("short.big").c_str()));
  EXPECT_FALSE(reader.IsOpen());
  CApp::SetInstance(nullptr);
  EXPECT_FALSE(reader.Open(path.GetBuffer()));
  CApp::SetInstance(&m_app);
  EXPECT_TRUE(reader.Open(path.GetBuffer()));
  // The reader let go of every file it held: they can all be deleted.
  reader.Close();
  EXPECT_TRUE(m_mgr->Delete(path.GetBuffer()));
  EXPECT_TRUE(m_mgr->Delete(P("short.big").c_str()));
}

// ---- the host's file calls -----------------------------------------------------

TEST_F(FilesTest, HostErrorValues) {
  const std::u16string missing = P("missing");
  EXPECT_EQ(CreateFileW(missing.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  const std::u16string deep = P("nowhere\\x");
  EXPECT_EQ(CreateFileW(deep.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  const std::u16string a = P("a");
  HANDLE h = CreateFileW(a.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileW(a.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(CreateFileW(a.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  h = CreateFileW(a.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  DWORD put = 0;
  EXPECT_TRUE(WriteFile(h, "1234", 4, &put, nullptr));
  EXPECT_EQ(put, 4u);
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 4u);
  EXPECT_EQ(high, 0u);
  EXPECT_TRUE(CloseHandle(h));

  const std::u16string b = P("b");
  WriteAll(m_dir / "b", "B");
  EXPECT_FALSE(MoveFileW(a.c_str(), b.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileExW(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  EXPECT_EQ(ReadAll(m_dir / "b"), "1234");
  EXPECT_FALSE(DeleteFileW(a.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, HostModuleFileName) {
  char16_t buf[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  ASSERT_GT(n, 0u);
  const std::u16string expected =
      WinPath(m_dir) + u"\\" + Widen(fs::read_symlink("/proc/self/exe").filename().string());
  EXPECT_EQ(std::u16string(buf, n), expected);
  // Too small a buffer: cut, terminated, the buffer size returned.
  char16_t small[4];
  EXPECT_EQ(GetModuleFileNameW(nullptr, small, 4), 4u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(small[3], 0);
  EXPECT_EQ(std::u16string(small), expected.substr(0, 3));
}

}  // namespace

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "files/file_io.h"
#include "files/kmftomid.h"
#include "files/report.h"
#include "fixture.h"
#include "platform/backup.h"
#include "store/bufmove.h"
#include "store/report.h"
#include "store/song.h"

using namespace store;
using namespace filestest;

namespace {

using SaveTest = FilesTest;

int entries(const std::string& dir) {
  int n = 0;
  for (auto& e : std::filesystem::directory_iterator(dir)) (void)e, ++n;
  return n;
}

void some_song(int records) {
  for (int i = 0; i < records; ++i) {
    event_rec r = rec(uint32_t(i * 10), 5, 0x90, uint8_t(i % 128), 64);
    ASSERT_EQ(merge_event(&r, 1), 0);
  }
  find_highest_time();
}

using saver = int (*)(const char*);
struct Writer {
  const char* name;
  saver save;
  const char* ext;
  std::string open_message;  // before the path
};
const Writer kWriters[] = {{"kmf", files::save_kmf, ".kmf", "Error opening file - "},
                           {"mid", files::save_mid, ".mid", "SMF Open Error - "}};

TEST_F(SaveTest, AFailedSaveLeavesTheOldFile) {
  some_song(2000);
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.name);
    std::string target = path(std::string("old") + w.ext);
    write_file(target, {'o', 'l', 'd'});
    int before = entries(dir);

    // Cannot be created: a missing directory, or the target is a directory.
    for (std::string bad : {path("missing/x") + w.ext, path("adir") + w.ext}) {
      std::filesystem::create_directory(path("adir") + w.ext);
      messages.clear();
      EXPECT_EQ(w.save(bad.c_str()), -1);
      EXPECT_EQ(messages, std::vector<std::string>{w.open_message + bad});
      EXPECT_TRUE(std::filesystem::is_directory(path("adir") + w.ext));
    }
    std::filesystem::remove(path("adir") + w.ext);

    // The disk fills up half-way (a file-size limit stands in for it).
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = {1000, old_limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    messages.clear();
    int r = w.save(target.c_str());
    setrlimit(RLIMIT_FSIZE, &old_limit);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(messages, std::vector<std::string>{"Error writing file"});
    EXPECT_EQ(read_file(target), (bytes{'o', 'l', 'd'}));
    EXPECT_EQ(entries(dir), before);  // no temporary file left behind

    messages.clear();
    EXPECT_EQ(w.save(target.c_str()), 1);
    EXPECT_TRUE(messages.empty());
    EXPECT_GT(read_file(target).size(), 1000u);
    EXPECT_EQ(entries(dir), before);
  }
}

int answer;
int ask_overwrite(const char* name) {
  messages.push_back(std::string("overwrite ") + name);
  return answer;
}
std::string dialog_path;
int save_as_dialog(char* p, size_t size) {
  if (dialog_path.empty()) return 0;
  std::snprintf(p, size, "%s", dialog_path.c_str());
  return 1;
}

TEST_F(SaveTest, SaveAndSaveAs) {
  files::report.msg_file_exists = ask_overwrite;
  files::report.ask_save_as = save_as_dialog;
  some_song(3);
  FILE_LOADED = 1;
  // A song without a file goes through Save as; a cancelled dialog does nothing.
  dialog_path.clear();
  EXPECT_EQ(files::save(), 0);
  dialog_path = path("Song.KMF");
  EXPECT_EQ(files::save(), 1);
  EXPECT_EQ(std::string(files::current_path), path("Song.KMF"));
  EXPECT_EQ(std::string(current_file), "Song.KMF");
  EXPECT_EQ(FILE_LOADED, 0);
  EXPECT_EQ(read_file(path("Song.KMF"))[0], 'O');           // native
  EXPECT_EQ(files::filexist(path("song.kmf").c_str()), 1);  // names match whatever their case
  EXPECT_EQ(files::filexist(path("song.mid").c_str()), 0);
  EXPECT_EQ(files::filexist(path("*.kmf").c_str()), 1);

  // Replacing a file asks first.
  write_file(path("b.mid"), {'x'});
  answer = 0;
  messages.clear();
  EXPECT_EQ(files::do_save_as(path("b.mid").c_str()), 0);
  EXPECT_EQ(messages, std::vector<std::string>{"overwrite b.mid"});
  EXPECT_EQ(read_file(path("b.mid")), bytes{'x'});
  answer = 1;
  EXPECT_EQ(files::do_save_as(path("b.mid").c_str()), 1);
  EXPECT_EQ(read_file(path("b.mid"))[0], 'M');
  // Save then writes the same file, in its format.
  event_rec r = rec(500, 0, 0xC0, 1, 0);
  ASSERT_EQ(merge_event(&r, 2), 0);
  EXPECT_EQ(files::save(), 1);
  FILE_LOADED = 0;
  ASSERT_EQ(files::load(path("b.mid").c_str()), 1);
  EXPECT_EQ(sd.tracks[2].num_events, 2u);
}

// A name that matches an existing file whatever its case is that file: the
// question names it and the save writes it, never a second file beside it.
TEST_F(SaveTest, SaveAsWritesTheFileItAsksAbout) {
  files::report.msg_file_exists = ask_overwrite;
  some_song(3);
  struct Case {
    std::vector<std::string> there;
    std::string typed;
    int answer;
    std::vector<std::string> asked;
    std::string written;  // "" when nothing is
  } cases[] = {
      {{"SONG.KMF"}, "SONG.kmf", 1, {"overwrite SONG.KMF"}, "SONG.KMF"},
      {{"SONG.KMF"}, "song.kmf", 0, {"overwrite SONG.KMF"}, ""},
      {{"Take.MID", "take.mid"}, "take.mid", 1, {"overwrite take.mid"}, "take.mid"},
      {{"b.MID", "B.mid"}, "b.mid", 1, {"overwrite B.mid"}, "B.mid"},
      {{"other.kmf"}, "new.kmf", 1, {}, "new.kmf"},
  };
  const std::string d = path("d");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::filesystem::remove_all(d);
    std::filesystem::create_directory(d);
    for (const std::string& n : c.there) write_file(d + "/" + n, {'o', 'l', 'd'});
    answer = c.answer;
    messages.clear();
    EXPECT_EQ(files::do_save_as((d + "/" + c.typed).c_str()), c.written.empty() ? 0 : 1);
    EXPECT_EQ(messages, c.asked);
    for (const auto& e : std::filesystem::directory_iterator(d)) {
      std::string n = e.path().filename();
      bytes b = read_file(e.path());
      if (n != c.written) {
        EXPECT_EQ(b, (bytes{'o', 'l', 'd'})) << n;
        continue;
      }
      ASSERT_GT(b.size(), 50u);
      EXPECT_EQ(b[0], files::has_extension(n.c_str(), ".kmf") ? 'O' : 'M');
      EXPECT_EQ(std::string(files::current_path), d + "/" + n);
      EXPECT_EQ(std::string(current_file), n);
    }
    EXPECT_EQ(entries(d), int(c.there.size()) + (c.written == "new.kmf"));
  }
}

TEST_F(SaveTest, OpenGoesThroughTheSelectorAndTheWarning) {
  some_song(3);
  ASSERT_EQ(files::save_kmf(path("a.kmf").c_str()), 1);
  FILE_LOADED = 0;
  init_new_seq();
  static std::string chosen;
  files::report.select_file = [](char* p, size_t size) {
    if (chosen.empty()) return 0;
    std::snprintf(p, size, "%s", chosen.c_str());
    return 1;
  };
  chosen.clear();
  files::load_it();
  EXPECT_EQ(sd.num_tracks, 1);
  chosen = path("a.kmf");
  files::load_it();
  EXPECT_EQ(sd.num_tracks, 2);
  EXPECT_EQ(FILE_LOADED, 1);
  // Whatever the reader clears, the current track is still the one the
  // editing commands act on, after either kind of file.
  EXPECT_EQ(store::selected_tracks[store::current_track] & 1, 1);
  EXPECT_EQ(store::tc[store::current_track].current_mark, 1);
  ASSERT_EQ(files::save_mid(path("a.mid").c_str()), 1);
  FILE_LOADED = 0;
  ASSERT_EQ(files::load(path("a.mid").c_str()), 1);
  EXPECT_EQ(store::selected_tracks[store::current_track] & 1, 1);
  EXPECT_EQ(store::tc[store::current_track].current_mark, 1);
  // A changed song asks first; the default answer is Cancel.
  FILE_LOADED = 1;
  new_seq();
  EXPECT_EQ(sd.num_tracks, 2);
  EXPECT_EQ(files::load(path("a.kmf").c_str()), 0);
  store::report.msg_load_warning = [] { return 1; };
  EXPECT_EQ(files::load(path("a.kmf").c_str()), 1);
}

// The song counts as changed from an edit until it is saved; a New song
// has no file, so Save asks for one instead of writing over the last.
TEST_F(SaveTest, ChangedUntilSavedAndNewHasNoFile) {
  files::report.ask_save_as = save_as_dialog;
  some_song(3);
  ASSERT_EQ(files::do_save_as(path("a.kmf").c_str()), 1);
  EXPECT_FALSE(song_changed());
  event_rec r = rec(500, 0, 0xC0, 1, 0);
  ASSERT_EQ(merge_event(&r, 2), 0);
  find_highest_time();
  EXPECT_TRUE(song_changed());
  EXPECT_EQ(files::save(), 1);
  EXPECT_FALSE(song_changed());
  ASSERT_EQ(files::load(path("a.kmf").c_str()), 1);
  EXPECT_FALSE(song_changed());
  sd.tempo = 90;  // a setting, no event touched
  EXPECT_TRUE(song_changed());
  EXPECT_EQ(files::save(), 1);
  EXPECT_FALSE(song_changed());

  const bytes saved = read_file(path("a.kmf"));
  store::report.save_changes = [] { return 1; };
  new_seq();
  EXPECT_STREQ(files::song_file(), "");
  dialog_path.clear();
  EXPECT_EQ(files::save(), 0);  // the Save as dialog, cancelled
  EXPECT_EQ(read_file(path("a.kmf")), saved);
}

// The first Save over a Standard MIDI File read from disk asks what to do;
// once it is written, or for a .mid the song was saved as, it does not.
TEST_F(SaveTest, SaveOverAReadMidiFileAsksFirst) {
  files::report.ask_save_as = save_as_dialog;
  static std::vector<std::string> asked;
  static int choice;
  files::report.ask_smf_save = [](const char* name) {
    asked.push_back(name);
    return choice;
  };
  const bytes mid =
      cat({header(0, 1, 480), chunk(cat({ev(0, {0x90, 60, 90}), ev(480, {0x80, 60, 0}), eot()}))});
  struct Case {
    int choice;
    int result;
    const char* written;  // the file Save wrote, or ""
    bool asks_again;
  } const cases[] = {
      {files::kSmfCancel, 0, "", true},
      {files::kSmfKeepMid, 1, "t.mid", false},
      {files::kSmfAsKmf, 1, "t.kmf", false},
      {files::kSmfSaveAs, 1, "other.kmf", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    std::filesystem::remove(path("t.kmf"));
    std::filesystem::remove(path("other.kmf"));
    ASSERT_EQ(load_bytes(path("t.mid"), mid), 1);
    asked.clear();
    choice = c.choice;
    dialog_path = path("other.kmf");
    EXPECT_EQ(files::save(), c.result);
    EXPECT_EQ(asked, std::vector<std::string>{"t.mid"});
    EXPECT_EQ(read_file(path("t.mid")) == mid, std::string(c.written) != "t.mid");
    EXPECT_EQ(std::filesystem::exists(path("t.kmf")), std::string(c.written) == "t.kmf");
    EXPECT_EQ(std::filesystem::exists(path("other.kmf")), std::string(c.written) == "other.kmf");
    if (c.written[0]) {
      EXPECT_EQ(std::string(files::song_file()), path(c.written));
    }
    asked.clear();
    files::save();
    EXPECT_EQ(asked.size(), c.asks_again ? 1u : 0u);
  }
  // A .mid the song was saved as is the program's own: no question.
  ASSERT_EQ(files::do_save_as(path("own.mid").c_str()), 1);
  asked.clear();
  EXPECT_EQ(files::save(), 1);
  EXPECT_TRUE(asked.empty());
}

// The copy of a changed song: beside its file, or in the state folder for
// an untitled one; written once per change, gone once the song is saved;
// the untitled one is offered back as an unsaved untitled song.
TEST_F(SaveTest, AutosaveCopiesAChangedSongOnce) {
  files::report.ask_save_as = save_as_dialog;
  setenv("XDG_STATE_HOME", path("state").c_str(), 1);
  const std::string untitled = path("state/orvindale/untitled.kmf~");
  EXPECT_EQ(files::autosave_path(""), untitled);
  EXPECT_EQ(files::autosave_path("/m/Tune.MID"), "/m/.Tune.kmf~");
  EXPECT_EQ(files::autosave_path("/m/.hidden"), "/m/..hidden.kmf~");

  auto copy_of = [](const std::string& p) {
    platform::finish_writes_behind();
    return std::filesystem::exists(p) ? read_file(p) : bytes{};
  };
  EXPECT_FALSE(files::autosave());  // nothing changed
  some_song(3);
  ASSERT_TRUE(files::autosave());
  std::vector<uint8_t> image;
  files::kmf_image(image);
  EXPECT_EQ(copy_of(untitled), image);
  EXPECT_FALSE(files::autosave());  // the same song again

  // Saved: the copy goes, and the next one lies beside the file.
  ASSERT_EQ(files::do_save_as(path("t.kmf").c_str()), 1);
  EXPECT_EQ(copy_of(untitled), bytes{});
  EXPECT_FALSE(files::autosave());
  sd.tempo = 77;
  ASSERT_TRUE(files::autosave());
  EXPECT_EQ(read_file(path("t.kmf"))[56], 100);  // the song file is left alone
  EXPECT_EQ(copy_of(path(".t.kmf~")).at(56), 77);
  // The same file opened again with the changes given up: the copy goes
  // and is not offered.
  static int offered;
  offered = 0;
  files::report.ask_recover = [](const char* name) { return ++offered, name[0] ? 1 : -1; };
  store::report.save_changes = [] { return 1; };
  ASSERT_EQ(files::load(path("t.kmf").c_str()), 1);
  EXPECT_EQ(offered, 0);
  EXPECT_EQ(sd.tempo, 100);
  EXPECT_EQ(copy_of(path(".t.kmf~")), bytes{});
  sd.tempo = 78;
  ASSERT_TRUE(files::autosave());
  ASSERT_EQ(files::save(), 1);
  EXPECT_EQ(copy_of(path(".t.kmf~")), bytes{});

  // An untitled copy left behind is offered; taken, it is an unsaved song
  // without a file.
  sd.tempo = 66;
  new_seq();
  sd.tempo = 55;
  ASSERT_TRUE(files::autosave());
  copy_of(untitled);
  new_seq();
  offered = 0;
  files::report.ask_recover = [](const char* name) { return ++offered, name[0] ? -1 : 1; };
  EXPECT_EQ(files::recover_untitled(), 1);
  EXPECT_EQ(offered, 1);
  EXPECT_EQ(sd.tempo, 55);
  EXPECT_STREQ(files::song_file(), "");
  EXPECT_STREQ(current_file, "NONE");
  EXPECT_TRUE(song_changed());
  files::drop_autosave();
  EXPECT_EQ(copy_of(untitled), bytes{});
  EXPECT_EQ(files::recover_untitled(), 0);
  EXPECT_EQ(offered, 1);
  unsetenv("XDG_STATE_HOME");
}

// Names outside ASCII are kept as the file's bytes, whichever encoding they
// came in, through both formats.
TEST_F(SaveTest, NamesKeepTheirBytesThroughASave) {
  for (const std::string name : {"F\xC3\xBCr Elise", "F\xFCr Elise"}) {
    for (const Writer& w : kWriters) {
      SCOPED_TRACE(std::string(w.name) + " " + name);
      bytes mid = cat({header(1, 2, 480), chunk(cat({text_meta(0, 3, name), eot()})),
                       chunk(cat({text_meta(0, 3, "Pi\xC3\xA1no " + name), ev(0, {0x90, 40, 90}),
                                  ev(480, {0x80, 40, 0}), eot()}))});
      ASSERT_EQ(load_bytes(path("in.mid"), mid), 1);
      const std::string out = path(std::string("out") + w.ext);
      ASSERT_EQ(w.save(out.c_str()), 1);
      const bytes written = read_file(out);
      const std::string text(written.begin(), written.end());
      EXPECT_NE(text.find(name), std::string::npos);
      FILE_LOADED = 0;
      ASSERT_EQ(files::load(out.c_str()), 1);
      EXPECT_EQ(std::string(sd.title), name);
      EXPECT_EQ(std::string(sd.tracks[1].name), "Pi\xC3\xA1no " + name);
    }
  }
}

TEST_F(SaveTest, ConvertBothWays) {
  bytes mid = cat({header(1, 2, 480), chunk(eot()),
                   chunk(cat({text_meta(0, 3, "Bass"), ev(0, {0x90, 40, 90}),
                              ev(480, {0x80, 40, 0}), eot()}))});
  write_file(path("in.mid"), mid);
  EXPECT_EQ(files::convert(path("in.mid").c_str(), path("out.KMF").c_str()), 0);
  EXPECT_EQ(files::convert(path("out.KMF").c_str(), path("back.mid").c_str()), 0);
  FILE_LOADED = 0;
  ASSERT_EQ(files::load(path("back.mid").c_str()), 1);
  auto r = records_of(1);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_PRED2(same, r[0], rec(0, 120, 0x90, 40, 90)) << show(r[0]);
  EXPECT_EQ(std::string(sd.tracks[1].name), "Bass");

  struct Case {
    std::string in, out;
    int code;
    std::string err;
  } cases[] = {
      {path("nothing.mid"), path("o.kmf"), 1,
       "orvindale: SMF Open Error - " + path("nothing.mid") + "\n"},
      {path("in.mid"), path("o.txt"), 2,
       "orvindale: " + path("o.txt") + ": the converted file must end in .mid or .kmf\n"},
      {path("in.mid"), path("no/dir/o.mid"), 1,
       "orvindale: SMF Open Error - " + path("no/dir/o.mid") + "\n"},
      {path("bad.kmf"), path("o.mid"), 1, "orvindale: Error reading file\n"},
      // Converted as far as it loads, with word of the rest.
      {path("part.mid"), path("part.kmf"), 0,
       "orvindale: Part of the file was not loaded: 1 track with 1 event left out\n"},
  };
  write_file(path("bad.kmf"), {1, 2, 3});
  write_file(path("part.mid"),
             cat({header(0, 1, 96), chunk(eot()), chunk(cat({ev(0, {0xC0, 5}), eot()}))}));
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    int code = files::convert(c.in.c_str(), c.out.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, c.code) << c.in << " " << c.out;
    EXPECT_EQ(err, c.err);
  }
  EXPECT_FALSE(std::filesystem::exists(path("o.mid")));
}

}  // namespace

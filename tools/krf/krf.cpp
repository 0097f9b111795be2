// krf: lists, shows, packs and extracts the game's resource archives.
//   krf list ARCHIVE
//   krf show ARCHIVE
//   krf pack OUT DATAID=FILE[,FILE...] ...
//   krf extract ARCHIVE DATAID PART FILE
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/CBitmap.h"
#include "engine/CFrameDesc.h"
#include "engine/CResourceManager.h"
#include "engine/CSound.h"
#include "platform/AtomicWriter.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "tests/fixtures/KrfWriter.h"

namespace {

// Returns the exit code, so a command can report and leave in one statement.
int Fail(const std::string& file, const std::string& what) {
  std::fprintf(stderr, "krf: %s: %s\n", file.c_str(), what.c_str());
  return 1;
}

// Exit code 2 sets a wrong command line apart from a command that failed with 1.
int Usage() {
  std::fprintf(stderr,
               "usage: krf list ARCHIVE\n"
               "       krf show ARCHIVE\n"
               "       krf pack OUT DATAID=FILE[,FILE...] ...\n"
               "       krf extract ARCHIVE DATAID PART FILE\n");
  return 2;
}

// Base 0 takes the base from the prefix: "0x10" is 16, "10" is 10 and "010" is 8. The whole text
// must be used up. A leading minus is refused because strtoull accepts it and wraps the value
// around. On failure out keeps its old value.
bool ParseU32(const std::string& text, uint32_t& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (*end != '\0' || v > 0xFFFFFFFFull || text[0] == '-') return false;
  out = static_cast<uint32_t>(v);
  return true;
}

int List(const std::string& name) {
  auto file = plat::OpenRead(plat::CommandLinePath(name));
  if (!file) return Fail(name, "cannot open");
  std::vector<ArchiveEntry> entries;
  // When this returns false, the entries read up to that point are still in the list, and they are
  // printed before the error.
  bool complete = CResourceManager::ReadDirectoryFrom(*file, entries);
  for (const auto& e : entries) {
    std::printf("0x%08X %zu", e.dataId, e.partSizes.size());
    for (size_t i = 0; i < e.partSizes.size(); ++i) std::printf(" %" PRIu64 ":%u", e.partOffsets[i], e.partSizes[i]);
    std::printf("\n");
  }
  // stdout is buffered when it goes to a pipe while stderr isn't. The flush keeps the listing
  // ahead of the error message when both are captured together.
  std::fflush(stdout);
  if (!complete) return Fail(name, "directory ends early after " + std::to_string(entries.size()) + " entries");
  return 0;
}

// Loads each entry through the engine's resource manager, so the output tells what the loader made
// of the parts and not just what the directory says. The manager holds the open archive, so the
// handle is used before Shutdown.
int Show(const std::string& name) {
  CResourceManager mgr;
  mgr.Init();
  if (!mgr.OpenArchive(plat::CommandLinePath(name))) return Fail(name, "cannot open");
  std::vector<ArchiveEntry> entries;
  bool complete = CResourceManager::ReadDirectoryFrom(*mgr.GetArchiveHandle(), entries);
  for (const auto& e : entries) {
    mgr.LoadEntry(e, mgr.GetArchiveHandle());
    std::printf("0x%08X", e.dataId);
    CResource* r = mgr.FindResource(e.dataId);
    CObject* main = r ? r->GetMainObject() : nullptr;
    if (!main) {
      std::printf(" none\n");
      continue;
    }
    std::printf(" kind=%u", main->kind);
    // The object's real type picks the branch, not its kind. Another type of object gets a line
    // with the kind alone.
    if (auto* b = dynamic_cast<CBitmap*>(main)) {
      std::printf(" bitmap=%ux%ux%u palette=%u", b->width, b->height, b->bits, b->paletteCount);
      if (auto* f = CResourceManager::FrameTableOf(*r)) std::printf(" frames=%u", f->Count());
      if (b->colorTable) std::printf(" lut");
    } else if (auto* s = dynamic_cast<CSound*>(main)) {
      std::printf(" sound=%u", s->size);
    }
    std::printf("\n");
  }
  std::fflush(stdout);
  mgr.Shutdown();
  if (!complete) return Fail(name, "directory ends early after " + std::to_string(entries.size()) + " entries");
  return 0;
}

// Reads all inputs into memory and checks the limits before writing, so a bad argument leaves no
// new archive. With no specs the archive has no entries.
int Pack(const std::string& out, const std::vector<std::string>& specs) {
  std::vector<fixtures::KrfEntry> entries;
  for (const auto& spec : specs) {
    size_t eq = spec.find('=');
    fixtures::KrfEntry e;
    if (eq == std::string::npos || !ParseU32(spec.substr(0, eq), e.dataId))
      return Fail(spec, "expected DATAID=FILE[,FILE...]");
    std::string files = spec.substr(eq + 1);
    size_t i = 0;
    // For "a,b" i goes 0, 2, 4 and the loop ends, as 4 is past the length 3. The <= gives an empty
    // name after a trailing comma one more pass, where it is refused. It also catches "ID=" with
    // nothing behind it.
    while (i <= files.size()) {
      size_t j = files.find(',', i);
      if (j == std::string::npos) j = files.size();
      std::string part = files.substr(i, j - i);
      i = j + 1;
      if (part.empty()) return Fail(spec, "empty file name");
      std::vector<uint8_t> bytes;
      if (!plat::ReadWholeFile(plat::CommandLinePath(part), bytes)) return Fail(part, "cannot read");
      if (bytes.size() > 0xFFFFFFFFull) return Fail(part, "larger than 4 GiB");
      e.parts.push_back(std::move(bytes));
    }
    // The part count is stored in one byte.
    if (e.parts.size() > 255) return Fail(spec, "more than 255 parts");
    entries.push_back(std::move(e));
  }
  uint64_t directory = 0;
  // An entry takes 4 bytes for the id, 1 for the count and 4 for each size, so three parts make
  // 17. The sum has to fit the 32-bit length field.
  for (const auto& e : entries) directory += 5 + 4 * e.parts.size();
  if (directory > 0xFFFFFFFFull) return Fail(out, "directory too large");
  fixtures::Bytes archive = fixtures::KrfArchive(entries);
  if (!plat::WriteFileAtomic(plat::CommandLinePath(out), archive.data(), archive.size()))
    return Fail(out, "cannot write");
  return 0;
}

int Extract(const std::string& name, const std::string& idText, const std::string& partText, const std::string& out) {
  uint32_t id = 0, part = 0;
  if (!ParseU32(idText, id)) return Fail(idText, "not a data id");
  if (!ParseU32(partText, part)) return Fail(partText, "not a part number");
  auto file = plat::OpenRead(plat::CommandLinePath(name));
  if (!file) return Fail(name, "cannot open");
  std::vector<ArchiveEntry> entries;
  bool complete = CResourceManager::ReadDirectoryFrom(*file, entries);
  for (const auto& e : entries) {
    // The first entry with the id decides, and later ones with the same id aren't reached.
    if (e.dataId != id) continue;
    if (part >= e.partSizes.size()) return Fail(name, "entry " + idText + " has no part " + partText);
    uint64_t off = e.partOffsets[part], size = e.partSizes[part];
    // The offset is checked first, so the subtraction can't go below zero. In a 20-byte file a
    // part of 3 bytes at 18 is refused, as 2 are left.
    if (off > file->Size() || size > file->Size() - off) return Fail(name, "part runs past the end of the file");
    std::vector<uint8_t> bytes(size);
    if (file->ReadAt(off, bytes.data(), size) != size) return Fail(name, "cannot read the part");
    if (!plat::WriteFileAtomic(plat::CommandLinePath(out), bytes.data(), bytes.size())) return Fail(out, "cannot write");
    return 0;
  }
  // Comes after the search, so an entry that was read before the directory broke off can still be
  // extracted. If the id wasn't found, the break is reported, since the entry may lie beyond it.
  if (!complete) return Fail(name, "directory ends early after " + std::to_string(entries.size()) + " entries");
  return Fail(name, "no entry " + idText);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  const std::string& cmd = args[0];
  if (cmd == "list" && args.size() == 2) return List(args[1]);
  if (cmd == "show" && args.size() == 2) return Show(args[1]);
  if (cmd == "pack" && args.size() >= 2) return Pack(args[1], {args.begin() + 2, args.end()});
  if (cmd == "extract" && args.size() == 5) return Extract(args[1], args[2], args[3], args[4]);
  // Reached by an unknown command and by a known one with the wrong number of arguments.
  return Usage();
}

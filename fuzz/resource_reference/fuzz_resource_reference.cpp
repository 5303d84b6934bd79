// The `DefaultCfg` and `Icon` references of a store type. The input is UTF-16 code units (an odd
// last byte dropped), read as a reference: its parts must keep their promises, and resolving it in
// a scratch folder (a module with resources, an icon, a configuration file) must answer an
// existing file or nothing, and leave no copied-out file behind once its owner gives it back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "pe_writer.h"
#include "sources/default_cfg_file.h"
#include "sources/icon_data.h"
#include "sources/resource_reference.h"
#include "fuzz_require.h"
#include "fuzz_scratch.h"
#include "test_env.h"

namespace {

using orv::plinth::StringBase;
namespace fs = std::filesystem;

fs::path scratch;  // the folder everything happens in
zol::test::TestEnv env;
StringBase binPath;

mkpe::Resource Named(const char16_t* type, uint16_t id, std::string data) {
  mkpe::Resource r;
  r.typeName = type;
  r.id = id;
  r.data = std::move(data);
  return r;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

bool CopiesLeft() { return !HoldsNoFile(scratch / "tmp"); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scratch = MakeScratchFolder("reference");
  fs::create_directories(scratch / "bin" / "sub dir");
  fs::create_directories(scratch / "tmp");
  mkpe::Resource numbered;
  numbered.typeNumber = 3;
  numbered.id = 7;
  numbered.data = "numbered icon";
  const std::string module =
      mkpe::BuildResourceImage({Named(u"ICO", 1, "icon bytes"), Named(u"STP", 2, "[cfg]\nk=v\n"),
                                Named(u"initfile", 109, ""), numbered});
  WriteBytes(scratch / "bin" / "m.dll", module);
  WriteBytes(scratch / "bin" / "sub dir" / "q.dll", module);
  WriteBytes(scratch / "bin" / "a.ico", "plain icon");
  WriteBytes(scratch / "bin" / "c.stp", "[cfg]\n");
  WriteBytes(scratch / "bin" / "not a module.dll", "MZ but nothing else");
  // Copies go to the temporary folder: the scratch one, so that a copy left behind is seen. The
  // library's current directory is the scratch folder as well (the process's stays, since
  // libFuzzer names its corpus folders relative to it); there is no registry.
  env.SetTempFolder((scratch / "tmp").string());
  env.SetCurrentDirectory(scratch.string());
  binPath = StringBase(((scratch / "bin").string() + "/").c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * sizeof(char16_t));
  const std::u16string_view reference(text);

  const PlgCfg::ResourceReference parsed = PlgCfg::ParseResourceReference(reference);
  Require(parsed.path.view().find(u'"') == std::u16string_view::npos);
  Require(reference.find(parsed.path.view()) != std::u16string_view::npos);
  if (parsed.resource) {
    const std::u16string_view type = parsed.resource->type.view();
    Require(!type.empty());
    for (char16_t c : type) Require(!IsBlank(c));
    // The resource part follows a closing quote.
    Require(reference.find(u'"', reference.find(parsed.path.view())) != std::u16string_view::npos);
  }

  const StringBase value(reference);
  for (const char16_t* extension : {u".ico", u".stp"}) {
    PlgCfg::ExtractedFile copy;
    const StringBase found =
        PlgCfg::ResolveResourceReference(env, value, extension, binPath, u"T", copy);
    Require(found.empty() || fs::is_regular_file(found.toUtf8()));
    Require(copy.empty() || copy.path() == found);
    if (!copy.empty()) {
      Require(fs::path(copy.path().toUtf8()).parent_path().parent_path() == scratch / "tmp");
      copy.Remove();
    }
    Require(!CopiesLeft());
  }

  {
    PlgCfg::ExtractedFile held;
    const StringBase cfg = PlgCfg::ResolveDefaultCfgFile(env, value, binPath, u"T", held);
    Require(cfg.empty() || fs::is_regular_file(cfg.toUtf8()));
    Require(held.empty() || held.path() == cfg);
  }  // the held copy goes with its object
  Require(!CopiesLeft());

  std::vector<uint8_t> icon;
  PlgCfg::LoadIconData(env, value, binPath, u"T", icon);
  Require(!CopiesLeft());
  return 0;
}

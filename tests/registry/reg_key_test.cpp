/*
 * Checks how RegKey opens keys and reads strings, using registry text handed to a scratch
 * environment in place of a real registry. Tests that need keys call UseRegistry before they
 * construct a RegKey, since the constructor itself looks the key up and throws on failure. Open
 * failures are compared as error numbers through OpenError, while read failures are checked by
 * exception type or by the fallback returned.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "registry/reg_key.h"
#include "registry/registry.h"
#include "scratch.h"
#include "support/exceptions.h"

namespace orv::plinth {
namespace {

using zol::test::Scratch;

// The hex(2) bytes are UTF-16 little-endian with a terminating zero: 25,00 is %, 48,00 is H, and
// so on to %HOME%. Count and Blob are there as values that are not strings.
constexpr std::u16string_view kRegistry =
    u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvelle\\Common\\Seekwell]\r\n"
    u"\"binDir\"=\"/opt/seekwell/bin\"\r\n"
    u"\"Expand\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,00,00\r\n"
    u"\"Count\"=dword:00000007\r\n"
    u"\"Blob\"=hex:01,02\r\n"
    u"@=\"default text\"\r\n"
    u"[HKEY_CURRENT_USER\\Software\\Orvelle\\User]\r\n"
    u"\"Name\"=\"user value\"\r\n"
    u"[HKEY_CLASSES_ROOT\\Some.Class]\r\n"
    u"@=\"class\"\r\n";

// Returns 0 when the key opens, else the number carried by the PosixError; another exception type
// escapes and fails the test. The prefix goes before the subkey, so u"User" opens
// Software\Orvelle\User.
int OpenError(zol::platform::Env& env, int root, std::u16string_view subkey, bool readOnly,
              bool create, std::u16string_view machine = {}) {
  try {
    RegKey key(env, root, StringBase(subkey), readOnly, create, StringBase(u"Software\\Orvelle\\"),
               StringBase(machine));
  } catch (const osdep::PosixError& error) {
    return error.systemError();
  }
  return 0;
}

TEST(RegKey, OpensReadOnlyAndRefusesEverythingElse) {
  Scratch scratch;
  zol::platform::Env& env = scratch.env();
  scratch.UseRegistry(kRegistry);
  EXPECT_EQ(OpenError(env, RegKey::LocalMachine, u"Common\\Seekwell\\", true, false), 0);
  EXPECT_EQ(OpenError(env, RegKey::LocalMachine32, u"Common\\Seekwell", true, false), 0);
  EXPECT_EQ(OpenError(env, RegKey::CurrentUser, u"User", true, false), 0);
  // The view is read-only: write access, with or without creation, is access denied.
  EXPECT_EQ(OpenError(env, RegKey::LocalMachine, u"Common\\Seekwell", false, false), EACCES);
  EXPECT_EQ(OpenError(env, RegKey::LocalMachine, u"Common\\Seekwell", true, true), EACCES);
  // Access is refused before the key is looked up: a missing key gives EACCES here and ENOENT only
  // when opened read-only.
  EXPECT_EQ(OpenError(env, RegKey::LocalMachine, u"Common\\Missing", false, true), EACCES);
  EXPECT_EQ(OpenError(env, RegKey::LocalMachine, u"Common\\Missing", true, false), ENOENT);
  EXPECT_EQ(OpenError(env, RegKey::CurrentUser, u"Common\\Seekwell", true, false), ENOENT);
  EXPECT_EQ(OpenError(env, RegKey::LocalMachine, u"Common\\Seekwell", true, false, u"server"),
            zol::registry::kRegistryNoRemote);
  EXPECT_EQ(OpenError(env, 5, u"Common\\Seekwell", true, false), EINVAL);
  EXPECT_EQ(OpenError(env, -1, u"Common\\Seekwell", true, false), EINVAL);
}

TEST(RegKey, ThrowsTheOperatingSystemException) {
  Scratch scratch;
  zol::platform::Env& env = scratch.env();
  // No registry text was supplied, so even this otherwise valid key cannot be opened.
  EXPECT_THROW(RegKey(env, RegKey::LocalMachine, StringBase(u"Common\\Seekwell")),
               osdep::OSException);
}

TEST(RegKey, ReadsStrings) {
  Scratch scratch;
  zol::platform::Env& env = scratch.env();
  scratch.UseRegistry(kRegistry);
  RegKey key(env, RegKey::LocalMachine, StringBase(u"Common\\Seekwell\\"));
  EXPECT_EQ(key.ReadString(StringBase(u"binDir")).view(), u"/opt/seekwell/bin");
  EXPECT_EQ(key.ReadString(StringBase(u"BINDIR")).view(), u"/opt/seekwell/bin");
  EXPECT_EQ(key.ReadString(StringBase(u"Expand")).view(), u"%HOME%");  // not expanded
  EXPECT_EQ(key.ReadString(StringBase()).view(), u"default text");
  // Some.Class lies directly under its root, so the default prefix has to be replaced by an empty
  // one.
  RegKey classes(env, RegKey::ClassesRoot, StringBase(u"some.class"), true, false, StringBase());
  EXPECT_EQ(classes.ReadString(StringBase()).view(), u"class");
}

TEST(RegKey, OtherTypesAndMissingValues) {
  Scratch scratch;
  zol::platform::Env& env = scratch.env();
  scratch.UseRegistry(kRegistry);
  RegKey key(env, RegKey::LocalMachine, StringBase(u"Common\\Seekwell"));
  EXPECT_THROW(key.ReadString(StringBase(u"Count")), exception::InvalidOperation);
  EXPECT_THROW(key.ReadString(StringBase(u"Blob")), exception::InvalidOperation);
  try {
    key.ReadString(StringBase(u"Missing"));
    // Without this, a read that returned normally would pass unnoticed.
    ADD_FAILURE() << "no exception";
  } catch (const osdep::PosixError& error) {
    EXPECT_EQ(error.systemError(), ENOENT);
  }
  const StringBase fallback(u"fallback");
  // The fallback covers a value of another type as well as a missing one, both of which throw in
  // the overload without it.
  for (const char16_t* name : {u"Count", u"Blob", u"Missing"}) {
    EXPECT_EQ(key.ReadString(StringBase(name), fallback).view(), u"fallback")
        << StringBase(name).toUtf8();
  }
  EXPECT_EQ(key.ReadString(StringBase(u"binDir"), fallback).view(), u"/opt/seekwell/bin");
}

}  // namespace
}  // namespace orv::plinth

// What a name looks like: the look-alikes that are one name, the names that
// stay two, and the reserved names however they are written.
#include "names.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

// Skeletons are compared only with each other, never with a literal, so their spelling may change
// as long as these pairs keep their result.
TEST(NameSkeleton, LookAlikesAreOneNameAndOthersStayTwo) {
  struct Case {
    const char* what;
    const char* a;
    const char* b;
    bool same;
  };
  // Capital Zeta must match Z while small zeta stays apart from z, so lower-casing before
  // look-alikes are folded would break the Zeta row.
  const Case cases[] = {
      {"another case", "Ada", "ada", true},
      {"all capitals", "ADA", "ada", true},
      {"a Cyrillic capital A", "Ada", "\u0410da", true},
      {"a Cyrillic small a", "ada", "\u0430d\u0430", true},
      {"Cyrillic capitals alone", "MAX", "\u041c\u0410\u0425", true},
      {"a Greek capital Zeta", "Zed", "\u0396ed", true},
      {"a Greek capital Omicron", "Bob", "B\u039fb", true},
      {"a Ukrainian capital I", "Ida", "\u0406da", true},
      {"a capital I is an i", "ADMIN", "admin", true},
      {"a digit one and an l", "ada1", "adal", true},
      {"rn and m", "Amy", "Arny", true},
      {"a fullwidth letter", "Ada", "\uff21da", true},
      {"another letter", "Ada", "Adb", false},
      {"an accent", "Zoe", "Zo\u00eb", false},
      {"a space", "Ada", "A da", false},
      {"a Greek small zeta", "zed", "\u03b6ed", false},
  };
  for (const Case& c : cases) {
    const std::string a = NameSkeleton(c.a);
    const std::string b = NameSkeleton(c.b);
    // Two empty skeletons would be equal and pass a row without folding anything.
    ASSERT_FALSE(a.empty()) << c.what;
    EXPECT_EQ(a == b, c.same) << c.what << ": " << a << " / " << b;
  }
}

TEST(ReservedName, TheBoardsOwnWordsHoweverWritten) {
  for (const char* name :
       {"admin", "Admin", "ADMIN", "\u0430dmin", "r\u043e\u043et", "Server", "board", "NULL",
        "anonymous", "Moderator", "operator", "rungs", "system", "administrator"}) {
    // ReservedName is given the skeleton, not the raw name, so Cyrillic letters in "root" are
    // folded before the lookup.
    EXPECT_TRUE(ReservedName(NameSkeleton(name))) << name;
  }
  // Only a whole name is reserved: "admins" and "my server" merely contain such a word.
  for (const char* name : {"admins", "Ada", "Boards", "root1", "my server"}) {
    EXPECT_FALSE(ReservedName(NameSkeleton(name))) << name;
  }
}

TEST(OwnerKey, IsRandomHexAndKeptAsItsSha256) {
  const std::string key = NewOwnerKey();
  EXPECT_TRUE(std::regex_match(key, std::regex("[0-9a-f]{32}"))) << key;
  EXPECT_NE(NewOwnerKey(), key);
  // The hash covers the key's characters, not bytes decoded from hex, and is unsalted, so equal
  // keys give equal hashes.
  EXPECT_EQ(OwnerKeyHash("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace

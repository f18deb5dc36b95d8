// The buckets of the board's rate limits: one an IPv4 address, one an IPv6
// network of 64 bits.
#include "rate_limit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AddressBucket, IsTheAddressOrItsNetwork) {
  const struct {
    const char* address;
    const char* bucket;
  } cases[] = {
      {"203.0.113.7", "203.0.113.7"},
      {"::ffff:203.0.113.7", "203.0.113.7"},  // IPv4 on an IPv6 socket
      {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
      {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
      {"2001:DB8:1:2:0:0:0:FFFF", "2001:db8:1:2::/64"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
      {"::1", "::/64"},
      {"fe80::1%eth0", "fe80::1%eth0"},  // not an address inet_pton takes
      {"unknown", "unknown"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AddressBucket(c.address), c.bucket) << c.address;
}

TEST(RateLimit, CountsAnIpv6NetworkOnce) {
  RateLimit limit(60, 2);  // two at once, one more a second
  int64_t retry_after = 0;
  EXPECT_TRUE(limit.Take("2001:db8:1:2::1", 0, &retry_after));
  EXPECT_TRUE(limit.Take("2001:db8:1:2::2", 0, &retry_after));
  EXPECT_FALSE(limit.Take("2001:db8:1:2:ffff::3", 0, &retry_after));
  EXPECT_EQ(retry_after, 1);
  EXPECT_TRUE(limit.Take("2001:db8:1:3::1", 0, &retry_after)) << "another network";
  EXPECT_TRUE(limit.Take("192.0.2.1", 0, &retry_after));
  EXPECT_TRUE(limit.Take("::ffff:192.0.2.1", 0, &retry_after));
  EXPECT_FALSE(limit.Take("192.0.2.1", 0, &retry_after)) << "the same IPv4 address twice";
  EXPECT_TRUE(limit.Take("192.0.2.2", 0, &retry_after)) << "IPv4 addresses are each their own";
  EXPECT_TRUE(limit.Take("2001:db8:1:2::9", 1, &retry_after)) << "filled again after a second";
}

}  // namespace

// Requests a client address may make: a bucket per address that holds up to
// `burst` requests and fills again at `per_minute` a minute. An IPv6
// address is counted by its network (its first 64 bits): one host is
// given a whole /64 of addresses.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

// The bucket an address is counted in: an IPv4 address (also one written as
// IPv6, ::ffff:a.b.c.d) as it is, an IPv6 address as its /64
// ("2001:db8:1:2::/64"); anything else as it is.
std::string AddressBucket(const std::string& address);

class RateLimit {
 public:
  RateLimit(double per_minute, double burst) : per_second_(per_minute / 60), burst_(burst) {}

  // Takes one request for `address` at `now` (seconds of a steady clock).
  // False when none is left; then `retry_after` is the whole seconds until
  // one is.
  bool Take(const std::string& address, double now, int64_t* retry_after);

 private:
  struct Bucket {
    double tokens;
    double updated;
  };
  // Addresses kept at most; past it, those whose bucket has filled again
  // are forgotten (they are as new ones).
  static constexpr size_t kMaxAddresses = 100000;

  double per_second_;
  double burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

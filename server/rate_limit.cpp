/*
 * Counts requests in one token bucket per client address, refilled from the time elapsed when a
 * request comes, so no timer runs.
 */
#include "rate_limit.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cmath>
#include <cstring>

std::string AddressBucket(const std::string& address) {
  in6_addr v6{};
  // Dotted IPv4 fails this parse too and stays its own key.
  if (inet_pton(AF_INET6, address.c_str(), &v6) != 1) return address;
  char text[INET6_ADDRSTRLEN] = "";
  if (IN6_IS_ADDR_V4MAPPED(&v6)) {
    inet_ntop(AF_INET, &v6.s6_addr[12], text, sizeof text);
    return text;
  }
  std::memset(&v6.s6_addr[8], 0, 8);
  inet_ntop(AF_INET6, &v6, text, sizeof text);
  return std::string(text) + "/64";
}

bool RateLimit::Take(const std::string& address, double now, int64_t* retry_after) {
  std::lock_guard lock(mutex_);
  if (buckets_.size() >= kMaxAddresses) {
    std::erase_if(buckets_, [&](const auto& entry) {
      const Bucket& bucket = entry.second;
      return bucket.tokens + (now - bucket.updated) * per_second_ >= burst_;
    });
  }
  // A known address keeps its bucket; a new one starts full.
  auto [place, added] = buckets_.try_emplace(AddressBucket(address), Bucket{burst_, now});
  Bucket& bucket = place->second;
  bucket.tokens = std::min(burst_, bucket.tokens + (now - bucket.updated) * per_second_);
  bucket.updated = now;
  // A refusal costs no token: at 30 a minute with 0.25 left, the wait is ceil(0.75 / 0.5) = 2
  // seconds.
  if (bucket.tokens >= 1) {
    bucket.tokens -= 1;
    return true;
  }
  *retry_after = static_cast<int64_t>(std::ceil((1 - bucket.tokens) / per_second_));
  return false;
}

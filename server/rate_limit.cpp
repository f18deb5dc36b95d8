#include "rate_limit.h"

#include <algorithm>
#include <cmath>

bool RateLimit::Take(const std::string& address, double now, int64_t* retry_after) {
  std::lock_guard lock(mutex_);
  if (buckets_.size() >= kMaxAddresses) {
    std::erase_if(buckets_, [&](const auto& entry) {
      const Bucket& bucket = entry.second;
      return bucket.tokens + (now - bucket.updated) * per_second_ >= burst_;
    });
  }
  auto [place, added] = buckets_.try_emplace(address, Bucket{burst_, now});
  Bucket& bucket = place->second;
  bucket.tokens = std::min(burst_, bucket.tokens + (now - bucket.updated) * per_second_);
  bucket.updated = now;
  if (bucket.tokens >= 1) {
    bucket.tokens -= 1;
    return true;
  }
  *retry_after = static_cast<int64_t>(std::ceil((1 - bucket.tokens) / per_second_));
  return false;
}

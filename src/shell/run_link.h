// A run as a link: the page's address, then "#run=" and the demo's text
// compressed with raw DEFLATE (RFC 1951) and written in base64url (RFC 4648,
// section 5) without padding. The page (web/share.js) reads such links and
// makes them for the runs played in it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The longest demo text a link carries (the page refuses a link that inflates
// to more): a kept replay's bound, far beyond a whole game's demo.
inline constexpr size_t RUN_LINK_MAX_BYTES = 1 << 20;

// `bytes` in base64url without padding.
std::string Base64Url(std::string_view bytes);

// The link of the demo file `path` on the page at `base`. A faulty demo gives
// "PATH:LINE: what is wrong", as when it is played; false with the reason.
bool MakeRunLink(const std::string& path, const std::string& base, std::string* link,
                 std::string* error);

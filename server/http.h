// A request as the board's handlers read it and the answer they write; the
// transport (http_server.h) fills the one and sends the other.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct HttpRequest {
  std::string method;                                        // "GET", "POST", ...
  std::string path;                                          // decoded, without the query
  std::vector<std::pair<std::string, std::string>> params;   // the query's, decoded
  std::vector<std::pair<std::string, std::string>> headers;  // as sent
  std::string body;
  std::string remote_addr;           // the connection's peer, as text
  std::vector<std::string> matches;  // the route's captures; [0] is the path

  bool has_param(const std::string& name) const;
  // The first value of `name`, or "" when there is none.
  std::string get_param_value(const std::string& name) const;
  bool has_header(const std::string& name) const;  // names in any case
  std::string get_header_value(const std::string& name) const;
};

struct HttpResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // besides Content-Type

  // Sets the header `name`, in place of any with that name.
  void set_header(const std::string& name, const std::string& value);
  void set_content(std::string text, const std::string& type) {
    body = std::move(text);
    content_type = type;
  }
};

// True when `a` and `b` are the same but for the case of ASCII letters.
bool SameNoCase(const std::string& a, const std::string& b);

#pragma once
// Percent-encoding of text that goes into a URL, as UTF-8 bytes with only RFC 3986's unreserved characters
// left as they are, so an encoded value can neither add a query key nor change the path.
#include <map>
#include <string>
#include <string_view>

namespace platform {

class Url {
  public:
    // A value after "key=" in a query.
    static std::string EscapeQueryValue(std::string_view value);
    // One segment between two slashes of a path.
    static std::string EscapePathSegment(std::string_view segment);
    // "key=value&..." of every field, keys and values escaped, in the map's order.
    static std::string EncodeForm(const std::map<std::string, std::string>& fields);

  private:
    static std::string Escape(std::string_view text);
};

}  // namespace platform

#pragma once
// MD5 digest (RFC 1321) as 32 lower-case hexadecimal characters; used as the saved board's check value.
#include <string>
#include <string_view>

std::string md5Hex(std::string_view data);

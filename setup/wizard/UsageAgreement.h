// The usage agreement shown on the second page. Its text lives in
// resources/UsageAgreement.txt with the maker's details as {NAME} fields,
// filled in from ProductInfo.h so they are kept in one place.
#pragma once

#include <string>
#include <string_view>

namespace zelvona {

// Replaces {KIADO}, {SZEKHELY}, {ADOSZAM}, {EMAIL} and {WEBOLDAL}; any other
// text stays as it is. UTF-8 in and out.
std::string ExpandUsageAgreement(std::string_view text);

} // namespace zelvona

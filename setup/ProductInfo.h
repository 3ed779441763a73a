// The maker's details shown by the program: one place for the copyright line,
// the publisher and the web site (the help page and the usage agreement use them).
#pragma once

#include <string_view>

namespace zelvona {

inline constexpr std::string_view kApplicationTitle = "Zelvona telepítő";
inline constexpr std::string_view kPublisherName = "Zelvona Informatikai Kft.";
inline constexpr std::string_view kPublisherSeat = "1037 Budapest, Mikoviny utca 2.";
inline constexpr std::string_view kPublisherTaxNumber = "24816357-2-41";
inline constexpr std::string_view kPublisherEmail = "tamogatas@zelvona.hu";
inline constexpr std::string_view kWebSite = "www.zelvona.hu";
inline constexpr std::string_view kCopyrightNotice = "© 2009-2026 Zelvona Kft.";
// The help page lies at the root of the web site; http as the site always had.
inline constexpr std::string_view kHelpPageUrl = "http://www.zelvona.hu/02.htm";

} // namespace zelvona

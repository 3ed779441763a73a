// The maker's details shown by the program: one place for the copyright line,
// the publisher and the web site. The help page, the usage agreement and the
// version block (ZelvonaTelepito.rc, hence the macros) all take them from here.
#pragma once

#define ZELVONA_PUBLISHER_NAME "Zelvona Informatikai Kft."
#define ZELVONA_COPYRIGHT_NOTICE "© 2009-2026 Zelvona Kft."
#define ZELVONA_WEB_SITE "www.zelvona.hu"

#ifndef RC_INVOKED
#include <string_view>

namespace zelvona {

inline constexpr std::string_view kApplicationTitle = "Zelvona telepítő";
inline constexpr std::string_view kPublisherName = ZELVONA_PUBLISHER_NAME;
inline constexpr std::string_view kPublisherSeat = "1037 Budapest, Mikoviny utca 2.";
inline constexpr std::string_view kPublisherTaxNumber = "24816357-2-41";
inline constexpr std::string_view kPublisherEmail = "tamogatas@zelvona.hu";
inline constexpr std::string_view kWebSite = ZELVONA_WEB_SITE;
inline constexpr std::string_view kCopyrightNotice = ZELVONA_COPYRIGHT_NOTICE;
// The help page lies at the root of the web site, served over http as always.
inline constexpr std::string_view kHelpPageUrl = "http://" ZELVONA_WEB_SITE "/02.htm";

} // namespace zelvona
#endif

// Resource numbers shared by ZelvonaTelepito.rc and the program.
#pragma once

#define IDI_MAINICON 1
#define IDB_LOGO 101
#define IDB_HELPBUTTON 102
#define IDR_USAGE_AGREEMENT 201

// Control ids of the DC Offset dialog (template 102). Plain defines: the resource compiler reads
// this file too.
#pragma once

#define IDD_DCOFFSET 102
#define IDC_DCOFFSET_AUTO 100
#define IDC_DCOFFSET_ADJUST 101
#define IDC_DCOFFSET_AMOUNT 110
#define IDC_DCOFFSET_SPINNER 111
#define IDC_DCOFFSET_FIVE_SECONDS 112

// Control ids of the Convert to 8-Bit dialog (template 105). Plain defines: the resource
// compiler reads this file too.
#pragma once

#define IDD_CONVERT8 105
#define IDC_CONVERT8_TRUNCATE 100
#define IDC_CONVERT8_ROUND 101
#define IDC_CONVERT8_DITHER 102
#define IDC_CONVERT8_AMOUNT 150
#define IDC_CONVERT8_SPINNER 151

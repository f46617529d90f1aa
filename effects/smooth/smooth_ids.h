// Control ids of the Smooth/Enhance dialog (template 108). Plain defines: the resource compiler
// reads this file too.
#pragma once

#define IDD_SMOOTH 108
#define IDC_SMOOTH_VALUE 100
#define IDC_SMOOTH_TRACKBAR 101
#define IDC_SMOOTH_LABEL_SMOOTH 200
#define IDC_SMOOTH_LABEL_ENHANCE 201

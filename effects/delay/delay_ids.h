// Control ids of the Delay/Echo dialog (template 103). Shared by the dialog template and the
// code, so this file holds only #define lines.
#pragma once

#define IDD_DELAY 103
#define IDC_DELAY_TIME 100          /* edit: delay time in seconds */
#define IDC_DELAY_DECAY 101         /* edit: decay time in seconds */
#define IDC_DELAY_OUT 103           /* ZmFader: level of the delayed copy */
#define IDC_DELAY_OUT_VALUE 104     /* static: that level as text */
#define IDC_DELAY_DRY 105           /* ZmFader: level of the dry signal */
#define IDC_DELAY_DRY_VALUE 106     /* static: that level as text */
#define IDC_DELAY_DECAY_CAPTION 107 /* static: caption of the decay time */
#define IDC_DELAY_TIME_SPIN 110     /* ZmSpinner for the delay time */
#define IDC_DELAY_DECAY_SPIN 111    /* ZmSpinner for the decay time */
#define IDC_DELAY_MULTIPLE 120      /* check box: multiple delays/echoes */
#define IDC_DELAY_PRE 121           /* check box: pre-delay/echo */

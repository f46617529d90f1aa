// Control ids of dialog template 106 (Crossfade Loop); shared by the template and the code.
#pragma once

#define IDD_CROSSFADE_LOOP 106

#define IDC_XF_SUSTAINING 100   // radio: crossfade the sustaining loop
#define IDC_XF_RELEASE 101      // radio: crossfade the release loop
#define IDC_XF_GRAPHIC 200      // the loop graphic (a subclassed ZmStatic)
#define IDC_XF_LOOP 210         // check box: loop crossfade
#define IDC_XF_LOOP_PERCENT 211 // trackbar: its length in percent
#define IDC_XF_LOOP_TEXT 212    // its value text
#define IDC_XF_POST 220         // check box: post-loop crossfade
#define IDC_XF_POST_PERCENT 221 // trackbar
#define IDC_XF_POST_TEXT 222    // its value text
#define IDC_XF_PREVIEW_MODE 250 // drop-down list of the preview modes

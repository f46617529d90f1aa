// Control ids of the Volume dialog (template 100). Shared by the dialog template and the code,
// so this file holds only #define lines.
#pragma once

#define IDD_VOLUME 100
#define IDC_VOLUME_VALUE 200   /* static: the gain as text */
#define IDC_VOLUME_CAPTION 201 /* static: the fader's caption */
#define IDC_VOLUME_FADER 202   /* ZmFader: the gain */

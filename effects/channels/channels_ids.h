// Control ids of the Channel Converter dialog (template 109). Plain defines: the resource
// compiler reads this file too.
#pragma once

#define IDD_CHANNELS 109

#define IDC_CHANNELS_RIGHT_FROM_LEFT 1003  // fader: new right channel, share of old left
#define IDC_CHANNELS_RIGHT_FROM_RIGHT 1004 // fader: new right channel, share of old right
#define IDC_CHANNELS_LEFT_FROM_LEFT 1006   // fader: new left channel, share of old left
#define IDC_CHANNELS_LEFT_FROM_RIGHT 1007  // fader: new left channel, share of old right
#define IDC_CHANNELS_LEFT_FROM_LEFT_VALUE 1008
#define IDC_CHANNELS_LEFT_FROM_RIGHT_VALUE 1009
#define IDC_CHANNELS_RIGHT_FROM_LEFT_VALUE 1010
#define IDC_CHANNELS_RIGHT_FROM_RIGHT_VALUE 1011
#define IDC_CHANNELS_LEFT_FROM_LEFT_CAPTION 1012
#define IDC_CHANNELS_LEFT_FROM_RIGHT_CAPTION 1013
#define IDC_CHANNELS_RIGHT_FROM_LEFT_CAPTION 1014
#define IDC_CHANNELS_RIGHT_FROM_RIGHT_CAPTION 1015
#define IDC_CHANNELS_INVERT_LEFT 1016
#define IDC_CHANNELS_INVERT_RIGHT 1017
#define IDC_CHANNELS_MONO 1018
#define IDC_CHANNELS_STEREO 1019
#define IDC_CHANNELS_CONVERT_ONLY 1020

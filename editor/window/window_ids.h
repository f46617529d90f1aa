// Resource and command ids of the editor's window: menus, accelerators, strings and the Edit
// Sample dialog (zelmar_window.rc), in one place for the resource script and the code.
#pragma once

// Menus and accelerators.
#define IDM_MAIN_MENU 100
#define IDA_MAIN_KEYS 101
#define IDD_EDIT_SAMPLE 110
#define IDD_PASTE_MIX 111
#define IDD_NEW 112
#define IDD_GO_TO 113

// File.
#define IDM_FILE_OPEN 1001
#define IDM_FILE_SAVE 1002
#define IDM_FILE_SAVE_AS 1003
#define IDM_FILE_NEW 1004
#define IDM_FILE_CLOSE 1005
#define IDM_FILE_SAVE_SELECTION 1006
#define IDM_FILE_RECENT 1010 // 1010 to 1013: the recent files
#define IDM_FILE_EXIT 1020

// Edit.
#define IDM_EDIT_UNDO 1101
#define IDM_EDIT_REDO 1102
#define IDM_EDIT_SELECT_ALL 1103
#define IDM_EDIT_SELECT_NONE 1104
#define IDM_EDIT_CUT 1105 // 1105 to 1111: the editing operations (edit_menu.cpp)
#define IDM_EDIT_COPY 1106
#define IDM_EDIT_PASTE 1107
#define IDM_EDIT_DELETE 1108
#define IDM_EDIT_CROP 1109
#define IDM_EDIT_INSERT_FILE 1110
#define IDM_EDIT_PASTE_MIX 1111

// View.
#define IDM_VIEW_ZOOM_IN 1201
#define IDM_VIEW_ZOOM_OUT 1202
#define IDM_VIEW_ZOOM_ALL 1203
#define IDM_VIEW_ZOOM_SELECTION 1204
#define IDM_VIEW_GO_TO 1205
#define IDM_VIEW_FORMAT_HMS 1210 // 1210 to 1212 in TimeFormat order
#define IDM_VIEW_FORMAT_SAMPLES 1211
#define IDM_VIEW_FORMAT_SECONDS 1212
#define IDM_VIEW_PLAY 1220
#define IDM_VIEW_PLAY_LOOPED 1221

// Effects: Repeat Last Command, then one id per command of the plug-in's table.
#define IDM_EFFECT_REPEAT 1300
#define IDM_EFFECT_FIRST 1310
#define IDM_EFFECT_COUNT 64 // 1310 to 1373: ids of the table's commands, by index

// Special and Help.
#define IDM_SPECIAL_EDIT_SAMPLE 1401
#define IDM_HELP_KEYS 1501
#define IDM_HELP_ABOUT 1502

// Keys without a menu item.
#define IDK_CURSOR_HOME 1601
#define IDK_CURSOR_END 1602
#define IDK_EXTEND_HOME 1603
#define IDK_EXTEND_END 1604

// Strings.
#define IDS_APP_NAME 2001
#define IDS_SAVE_CHANGES 2002
#define IDS_NO_AUDIO 2003
#define IDS_KEYS 2004
#define IDS_ABOUT 2005
#define IDS_OPEN_FILTER 2006
#define IDS_UNDO 2007
#define IDS_REDO 2008
#define IDS_REPEAT 2009

// Edit Sample dialog controls.
#define IDC_LOOP_LIST 2101
#define IDC_LOOP_ADD 2102
#define IDC_LOOP_DELETE 2103
#define IDC_LOOP_UP 2104
#define IDC_LOOP_START 2105
#define IDC_LOOP_END 2106
#define IDC_LOOP_APPLY 2107
#define IDC_CUE_LIST 2111
#define IDC_CUE_ADD 2112
#define IDC_CUE_DELETE 2113
#define IDC_CUE_NAME 2114
#define IDC_CUE_RENAME 2115
#define IDC_SAMPLE_STATUS 2120

// Paste Mix and New dialog controls.
#define IDC_MIX_LEFT 2201
#define IDC_MIX_RIGHT 2202
#define IDC_NEW_RATE 2211
#define IDC_NEW_MONO 2212
#define IDC_NEW_STEREO 2213
#define IDC_NEW_8BIT 2214
#define IDC_NEW_16BIT 2215
#define IDC_NEW_CLIPBOARD 2216

// Go To dialog controls.
#define IDC_GO_TO_POSITION 2221
#define IDC_GO_TO_STATUS 2222

// Control ids of the Insert Silence dialog (template 101). Plain defines: the resource compiler
// reads this file too.
#pragma once

#define IDD_INSERT_SILENCE 101

#define IDC_SILENCE_LENGTH 100   // edit: the length in the document's time format
#define IDC_SILENCE_SPINNER 101  // spinner beside the edit
#define IDC_SILENCE_SAMPLES 110  // label: the length in samples
#define IDC_SILENCE_POSITION 111 // combo box: cursor, start of file, end of file
#define IDC_SILENCE_MAXIMUM 112  // label: the longest length allowed
#define IDC_SILENCE_LENGTH_LABEL 200

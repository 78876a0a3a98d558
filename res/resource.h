// Resource and control ids of the wizard. The numbers are fixed: the dialogs were laid out with
// them.
#pragma once

#define IDM_ABOUTBOX 0x0010  // system command that opens the About box
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101  // text of the About item in the system menu
#define IDD_MAPWELD_DIALOG 102
#define IDR_MAINFRAME 128  // the application's icon
#define IDD_STEP_IMD 129
#define IDD_STEP_OPTION 130
#define IDD_STEP_OUTPUT 131
#define IDD_DETAILS 132      // the details of a load, from step 2
#define IDD_MODULE_TREE 133  // the module as a tree, from steps 2 and 3

#define IDC_BUTTON_ADD 1001
#define IDC_BUTTON_CLEAR 1002
#define IDC_EDIT_FOLDER 1004
#define IDC_BUTTON_EXPORT 1006
#define IDC_BUTTON_BACK 1008
#define IDC_STATIC_FRAME 1009
#define IDC_LIST_FILES 1010
#define IDC_EDIT_NAME 1013
#define IDC_BUTTON_RESTART 1015
#define IDC_BUTTON_DETAILS 1016  // step 2: opens the details of the load
#define IDC_LIST_DETAILS 1017
#define IDC_TREE_MODULE 1018
#define IDC_BUTTON_VIEW 1019         // steps 2 and 3: opens the module as a tree
#define IDC_STATIC_MARKED 1020       // under the tree: what a bold row means
#define IDC_LIST_DEFINITIONS 1021    // step 2: the definitions to convert, with check boxes
#define IDC_STATIC_DEFINITIONS 1022  // step 2: the label of that list

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

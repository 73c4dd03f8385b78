/* resource.h: the ids of the resource module _INSTALL.LOC: its strings,
 * its dialog templates, the wizard picture, and the controls of each
 * template.  The setup program finds these resources by number, so this is
 * the one place a number is given a name: install.rc, the program and its
 * tests all include it.  Several templates reuse a control id for different
 * controls, so a name says which one it is.
 */
#ifndef KORVEX_RESOURCE_H
#define KORVEX_RESOURCE_H

/* ---- Templates and controls ---- */

/* Wizard pages, in the order the wizard shows them. */
#define IDD_WELCOME 1
#define IDD_BOARD 2
#define IDD_CHOOSE 1002
#define IDD_PATH 3
#define IDD_TYPE 4
#define IDD_CUSTOM 5
#define IDD_PROGRESS 6
#define IDD_EXECUTE 7
#define IDD_FINISHED 8

/* Dialogs. */
#define IDD_SUBCOMPONENTS 100
#define IDD_DEPENDENTS 105
#define IDD_DISK_PROMPT 108
#define IDD_FILE_NOT_FOUND 1000
#define IDD_FILE_VERSION 1004

/* The picture on the left of every wizard page. */
#define IDB_WIZARD 103

/* Controls shared by several templates. */
#define IDC_STATIC (-1)       /* texts the program never changes */
#define IDC_PAGE_PICTURE 1100 /* the picture control of a page */
/* The standard buttons, numbered as Win32 numbers them: windows.h gives
 * the program these names, and this header gives them to the script. */
#ifndef IDOK
#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7
#endif

/* Welcome page. */
#define IDC_WELCOME_TEXT 1051
#define IDC_README 1061

/* Board page. */
#define IDC_BOARD_PROGRESS 1000
#define IDC_BOARD_SEARCHING 1005
#define IDC_BOARD_INTRO 1036
#define IDC_BOARD_HINT 1037

/* Choose page: a button and its label for each choice. */
#define IDC_MODIFY 1012
#define IDC_REINSTALL 1013
#define IDC_REMOVE 1014
#define IDC_MODIFY_LABEL 1019
#define IDC_REINSTALL_LABEL 1020
#define IDC_REMOVE_LABEL 1021
#define IDC_CHOOSE_TEXT 1022

/* Destination page (the path edit is also in the file-not-found dialog). */
#define IDC_PATH 1007
#define IDC_BROWSE 1008
#define IDC_PATH_TEXT 1048

/* Setup type page: a button and its label for each type. */
#define IDC_DRIVER_ONLY 1003
#define IDC_COMPLETE 1004
#define IDC_CUSTOM 1005
#define IDC_TYPE_HEADING 1041
#define IDC_DRIVER_ONLY_LABEL 1042
#define IDC_COMPLETE_LABEL 1043
#define IDC_CUSTOM_LABEL 1044

/* Custom page and the sub-components dialog. */
#define IDC_CHANGE 1012
#define IDC_COMPONENTS 1013
#define IDC_TIP 1014
#define IDC_SPACE_NEEDED 1015
#define IDC_SPACE_FREE 1016
#define IDC_SELECTED_COUNT 1017
#define IDC_CUSTOM_HEADING 1024
#define IDC_TIP_LABEL 1025
#define IDC_SPACE_NEEDED_LABEL 1026
#define IDC_SPACE_FREE_LABEL 1027

/* Progress page. */
#define IDC_PROGRESS_TEXT 1050
#define IDC_PROGRESS_LABEL 1003
#define IDC_PROGRESS_BAR 1009
#define IDC_CURRENT_FILE 1001
#define IDC_CURRENT_ACTION 1002

/* Execute page. */
#define IDC_EXECUTE_TEXT 1063

/* Finished page. */
#define IDC_RESULT_TEXT 1033
#define IDC_FINISH_HINT 1034

/* Dependents dialog. */
#define IDC_DEPENDENTS_MESSAGE 1009
#define IDC_DEPENDENTS_QUESTION 1010
#define IDC_DEPENDENTS_LIST 1013

/* Disk prompt. */
#define IDC_DISK_MESSAGE 1018
#define IDC_DISK_LABEL 1016
#define IDC_DISK_PATH 1015
#define IDC_DISK_PATH_LABEL 1032

/* File-not-found dialog (with IDC_PATH and IDC_BROWSE). */
#define IDC_RETRY 1001
#define IDC_SKIP 1002
#define IDC_MISSING_MESSAGE 1004
#define IDC_MISSING_FILE 1009
#define IDC_MISSING_HINT 2070

/* File-version dialog. */
#define IDC_KEEP 1058
#define IDC_REPLACE 1059
#define IDC_VERSION_MESSAGE 1053
#define IDC_FILE_NAME_LABEL 1054
#define IDC_DESCRIPTION_LABEL 1055
#define IDC_VERSION_LABEL 1056
#define IDC_KEEP_QUESTION 1057
#define IDC_FILE_NAME 1011
#define IDC_FILE_DESCRIPTION 1014
#define IDC_FILE_VERSION 1062

/* ---- Strings ---- */

/* Start, the catalogue and the dependents dialog. */
#define IDS_DEFAULT_PRODUCT_DIR 300 /* placed after the root of the Windows drive */
#define IDS_BOARD_TIP 301           /* tip of the board's driver in the component list */
#define IDS_SELECT_MESSAGE 302      /* format: %s needs these components */
#define IDS_DESELECT_MESSAGE 303    /* format: these components need %s */
#define IDS_SELECT_QUESTION 304
#define IDS_DESELECT_QUESTION 305

/* The one error message (format: ReportError's arguments), the text shown
 * when it cannot be loaded, and the caption of error messages (also the
 * title of the dependents dialog and of the script messages). */
#define IDS_ERROR_MESSAGE 1021
#define IDS_ERROR_FALLBACK 2027
#define IDS_ERROR_CAPTION 2028

/* Run texts: the check list's count and sizes, the progress page's action. */
#define IDS_SELECTED_COUNT 2000 /* format: %d selected, %d in all */
#define IDS_MEGABYTES 2001      /* format: %.1f */
#define IDS_COPYING_FILE 2006
#define IDS_REMOVING_FILE 2007

/* Choose page. */
#define IDS_BOARD_FOUND_TEXT 2009
#define IDS_BOARD_MISSING_TEXT 2010
#define IDS_MODIFY_LABEL 2079
#define IDS_REINSTALL_LABEL 2080
#define IDS_REMOVE_LABEL 2081
#define IDS_MODIFY 2082
#define IDS_REINSTALL 2083
#define IDS_REMOVE 2084

/* Finished page, the restart question, and the disk to take out first. */
#define IDS_INSTALLED 2011
#define IDS_REINSTALLED 2012
#define IDS_MODIFIED 2013
#define IDS_REMOVED 2014
#define IDS_RESTART_QUESTION 2015
#define IDS_RESTART_CAPTION 2016
#define IDS_FINISH_HINT 2060
#define IDS_REMOVE_DISK 2085
#define IDS_REMOVE_DISK_CAPTION 2086

/* Custom page and the sub-components dialog. */
#define IDS_MODIFY_HEADING 2017
#define IDS_CUSTOM_HEADING 2018
#define IDS_SUBCOMPONENT_TITLE 2050
#define IDS_CHANGE 2053
#define IDS_SPACE_NEEDED_LABEL 2057
#define IDS_SPACE_FREE_LABEL 2058
#define IDS_TIP_LABEL 2061

/* Board page, and the board not found on a first installation. */
#define IDS_BOARD_INTRO 2033
#define IDS_BOARD_HINT 2034
#define IDS_BOARD_SEARCHING 2038
#define IDS_NO_BOARD 2019
#define IDS_NO_BOARD_CAPTION 2020

/* Progress page: the text before the work starts. */
#define IDS_INTRO_MODIFY 2021
#define IDS_INTRO_REMOVE 2022
#define IDS_INTRO_INSTALL 2023

/* The product's name in the list of removable programs. */
#define IDS_DISPLAY_NAME 2024

/* Cancel confirmation. */
#define IDS_CANCEL_QUESTION 2025
#define IDS_CANCEL_CAPTION 2026

/* Wizard title, welcome page, destination page, folder browser. */
#define IDS_WIZARD_TITLE 2030
#define IDS_WELCOME_TEXT 2031
#define IDS_README 2032
#define IDS_PATH_TEXT 2039
#define IDS_BROWSE 2040
#define IDS_BROWSE_TITLE 2041

/* Setup type page: heading, a line for each type, the type buttons. */
#define IDS_TYPE_HEADING 2043
#define IDS_DRIVER_ONLY_LABEL 2044
#define IDS_COMPLETE_LABEL 2045
#define IDS_CUSTOM_LABEL 2046
#define IDS_DRIVER_ONLY 2047
#define IDS_COMPLETE 2048
#define IDS_CUSTOM 2049

/* Buttons of the dialogs. */
#define IDS_OK 2051
#define IDS_CANCEL 2052
#define IDS_YES 2071
#define IDS_NO 2072

/* Execute page. */
#define IDS_EXECUTE_TEXT 2059

/* Disk prompt (format: %d = the disk number). */
#define IDS_DISK_PATH_LABEL 2062
#define IDS_DISK_MESSAGE 2063
#define IDS_DISK_TITLE 2064

/* File-not-found dialog (format: %s = the label of the disk). */
#define IDS_MISSING_MESSAGE 2008
#define IDS_MISSING_TITLE 2065
#define IDS_RETRY 2066
#define IDS_SKIP 2067
#define IDS_MISSING_HINT 2069

/* File-version dialog. */
#define IDS_VERSION_TITLE 2073
#define IDS_VERSION_MESSAGE 2074
#define IDS_FILE_NAME_LABEL 2075
#define IDS_DESCRIPTION_LABEL 2076
#define IDS_VERSION_LABEL 2077
#define IDS_KEEP_QUESTION 2078

/* Before the wizard: what is wrong with setup.inf (format: %s = its path). */
#define IDS_SCRIPT_MISSING 2100
#define IDS_SCRIPT_UNREADABLE 2101
#define IDS_SCRIPT_NOT_SETUP 2102

/* A DelFiles name too long to schedule for deletion (format: %s = the name). */
#define IDS_DELETE_NAME_TOO_LONG 2103

#endif /* KORVEX_RESOURCE_H */

/* resource.h: the ids of the resource module _INSTALL.LOC used by
 * install.rc: its dialog templates, the wizard picture, and the controls of
 * each template.  The setup program finds these resources by number; the
 * names here only make the script readable.  Several templates reuse a
 * control id for different controls, so a name says which one it is.
 */
#ifndef KORVEX_RESOURCE_H
#define KORVEX_RESOURCE_H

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
#define IDC_OK 1
#define IDC_CANCEL 2
#define IDC_YES 6
#define IDC_NO 7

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

#endif /* KORVEX_RESOURCE_H */

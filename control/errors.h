/*
 * errors.h: the status codes of the setup program.
 *
 * A status is a 32-bit signed integer: 0 success, a positive code an error
 * not yet shown to the user, a negative code an error already shown (its
 * absolute value is the code).  ReportError (wizard/utils.cpp) is the only
 * place that turns the first kind into the second.  Win32 error codes from
 * directory and registry calls travel as statuses unchanged.
 */
#ifndef SETUP_ERRORS_H
#define SETUP_ERRORS_H

#define STATUS_OK 0
#define ERR_NO_MEMORY 1001       /* no memory, or a resource that must exist is missing */
#define ERR_LIST_REFUSED 1002    /* the check list refused an item */
#define ERR_NO_CURRENT_ITEM 1003 /* the check list has no current item */
#define ERR_BAD_PARENT 1004      /* a component's Parent names no earlier component */
#define ERR_NO_CATALOGUE 1005    /* a tree operation was given no catalogue */
#define ERR_FILE_MISSING 1007    /* a file (the script) does not exist */
#define ERR_CANCELLED 1008       /* the user cancelled */
#define ERR_FIELD_MISSING 1009   /* a comma field that a line must have is missing */
#define ERR_DISK_UNDEFINED 1011  /* a disk number not defined in [SourceDisksNames] */
#define ERR_DISK_NUMBER 1012     /* a disk number below 1, or no [SourceDisksFiles] line */
#define ERR_NO_TEMP_ROOM 1014    /* the setup files do not fit on the temporary drive */
#define ERR_REG_KIND 1015        /* an AddReg line has an unknown value kind */
#define ERR_REG_ROOT 1016        /* an AddReg line names an unknown registry root */
#define ERR_EMPTY_VALUE 1019     /* a script value that must not be empty is empty */
#define ERR_SHORTCUT 1020        /* a shortcut cannot be made, or ProgramGroups not read */
#define ERR_FILE_PHASE 1021      /* the file phase failed; also the id of the message */
#define ERR_BAD_SCRIPT 1022      /* setup.inf cannot be read or is no setup script */
/* Another copy of Setup runs: this one did nothing.  The low eight bits of
 * its exit code (250), all that a POSIX shell sees, differ from every
 * other code's. */
#define ERR_ALREADY_RUNNING 1030

#endif /* SETUP_ERRORS_H */

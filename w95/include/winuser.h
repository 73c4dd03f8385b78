/*
 * winuser.h of the w95 platform layer: windows, messages, dialogs and
 * controls.  Included by windows.h.
 */
#ifndef W95_WINUSER_H
#define W95_WINUSER_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif /* W95_WINUSER_H */

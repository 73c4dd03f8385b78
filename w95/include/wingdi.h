/*
 * wingdi.h of the w95 platform layer: drawing (GDI).  Included by windows.h.
 */
#ifndef W95_WINGDI_H
#define W95_WINGDI_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif /* W95_WINGDI_H */

@ Textured image span: x8r8g8b8 image onto an x8r8g8b8 target with the
@ colour key: texels whose low 24 bits are magenta (0xFF00FF) leave the
@ target pixel as it is; the others are written with the top byte 0xFF.
@ Member 0x0300027C of the colour-key shader 0x0300025C.
@
@ attribute 0 0x0B0304      target format x8r8g8b8
@ attribute 91 0x0B0304     image format x8r8g8b8
@ attribute 115 2           selection keys of the image draw
@ attribute 2 0
@ attribute 31 -1           no depth interpolant
@ attribute 5 0
@ attribute 37 3            interpolants: 0 (unused), 1 u, 2 v
@ attribute 42 4            gradient spans

        .syntax unified
        .arm
        .text
        .include "textured_span.inc"

span:
        span_begin 2, 2
span_loop:
        texel_address 2
        ldr     r1, [r2]
        orr     r1, r1, #0xFF000000
        eor     r2, r1, #0xFF000000     @ the key: 0xFF00FF in the low 24 bits
        eor     r2, r2, #0x00FF0000
        cmp     r2, #0xFF
        strne   r1, [r12]
        add     r12, r12, #4
        span_next
        span_end

@ Textured image span: r5g6b5 image onto an r5g6b5 target with the colour
@ key and the colour's constant alpha: a texel of the key colour (0xF81F)
@ leaves the target pixel as it is; any other is blended per 8-bit channel
@ as (texel * a + target * (255 - a)) >> 8, a = the colour alpha >> 8. With
@ a = 0 nothing is drawn. Channels are widened to 8 bits by repeating their
@ top bits (c << 3 | c >> 2 for 5 bits, c << 2 | c >> 4 for 6 bits).
@ Member 0x03000295 of the blending shader 0x0300028B.
@
@ attribute 0 0x021302      target format r5g6b5
@ attribute 91 0x021302     image format r5g6b5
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

@ blend_channel: r9 = (s * a + d * 255 - d * a) with s in r3, d in r8 and
@ a in r14; r3 and r8 are overwritten.
        .macro  blend_channel
        sub     r3, r3, r8              @ s - d
        rsb     r8, r8, r8, lsl #8      @ d * 255
        mla     r9, r3, r14, r8         @ (s - d) * a + d * 255
        .endm

span:
        span_begin 1, 1
        ldr     r14, [r0, #CTX_CONST_ALPHA]
        mov     r14, r14, lsr #8
        cmp     r14, #255
        movhi   r14, #255
        cmp     r14, #0
        beq     span_done
span_loop:
        texel_address 1
        ldrh    r0, [r2]                @ texel
        eor     r2, r0, #0xF800         @ the key is 0xF800 | 0x1F
        cmp     r2, #0x1F
        beq     span_skip
        ldrh    r1, [r12]               @ target pixel
        stmdb   sp!, {r3, r8, r9}       @ the row pitch and the image limits make room
        @ red: bits 11-15 widened to 8 bits (r >> 8 | r >> 13)
        and     r2, r0, #0xF800
        mov     r3, r2, lsr #8
        orr     r3, r3, r2, lsr #13
        and     r2, r1, #0xF800
        mov     r8, r2, lsr #8
        orr     r8, r8, r2, lsr #13
        blend_channel
        mov     r9, r9, lsr #11         @ (sum >> 8) >> 3
        mov     r2, r9, lsl #11
        @ green: bits 5-10 widened (g >> 3 | g >> 9)
        and     r9, r0, #0x7E0
        mov     r3, r9, lsr #3
        orr     r3, r3, r9, lsr #9
        and     r9, r1, #0x7E0
        mov     r8, r9, lsr #3
        orr     r8, r8, r9, lsr #9
        blend_channel
        mov     r9, r9, lsr #10         @ (sum >> 8) >> 2
        orr     r2, r2, r9, lsl #5
        @ blue: bits 0-4 widened (b << 3 | b >> 2)
        and     r9, r0, #0x1F
        mov     r3, r9, lsl #3
        orr     r3, r3, r9, lsr #2
        and     r9, r1, #0x1F
        mov     r8, r9, lsl #3
        orr     r8, r8, r9, lsr #2
        blend_channel
        orr     r2, r2, r9, lsr #11     @ (sum >> 8) >> 3
        strh    r2, [r12]
        ldmia   sp!, {r3, r8, r9}
span_skip:
        add     r12, r12, #2
        span_next
        span_end

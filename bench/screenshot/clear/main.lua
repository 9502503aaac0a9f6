-- A game that only clears the screen: what a frame costs the host itself.
KIVOGfxDevice.setClearColor(0.2, 0.4, 0.6, 1)

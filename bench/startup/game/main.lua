-- A game that draws one frame of its clear colour: the start-up pair's
-- engine side, as a game that uses no web view, movie or location.
KIVOGfxDevice.setClearColor(0.2, 0.4, 0.6, 1)

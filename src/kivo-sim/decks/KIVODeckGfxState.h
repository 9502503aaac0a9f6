#ifndef KIVO_DECK_GFX_STATE_H
#define KIVO_DECK_GFX_STATE_H

class KIVOGfxState;

// The shader and texture a prop binds before drawing its deck: the deck fills
// it first, then the prop's own settings go in. A null never clears, so only
// what is set overrides what came before.
class KIVODeckGfxState {
public:
	void SetShader(KIVOGfxState* shader) {
		if (shader) mShader = shader;
	}
	void SetTexture(KIVOGfxState* texture) {
		if (texture) mTexture = texture;
	}
	KIVOGfxState* GetShader() const { return mShader; }
	KIVOGfxState* GetTexture() const { return mTexture; }

private:
	KIVOGfxState* mShader = nullptr;
	KIVOGfxState* mTexture = nullptr;
};

#endif

#ifndef KIVO_GRID_FANCY_H
#define KIVO_GRID_FANCY_H

#include "kivo-sim/decks/KIVOGrid.h"
#include "qx-util/color/QXColorVec.h"

// A grid whose cells also carry a palette colour, an alpha and a scale, which
// tint and size each tile as it is drawn. Palette entry 0 stands for white.
class KIVOGridFancy : public KIVOGrid {
public:
	// Far more colours than a grid is tinted with, and a palette that is
	// quick to grow.
	static constexpr uint32_t kMaxPaletteSize = 1u << 16;

	KIVOGridFancy();
	~KIVOGridFancy() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOGridFancy"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	// The colours are not saved: a loaded grid takes them as after a size change.
	void ReadFromSerializer(KIVOLuaState& state, KIVODeserializer& deserializer) override;
	static void RegisterLuaType();
	// The tiles, then colour 0, alpha 1 and scale 1 in every cell and a white palette.
	void OnSizeChanged() override;

	uint32_t GetColor(int x, int y) const { return GetCell(mColors, x, y, 0u); }
	float GetAlpha(int x, int y) const { return GetCell(mAlphas, x, y, 0.0f); }
	float GetScale(int x, int y) const { return GetCell(mScales, x, y, 0.0f); }
	void SetColor(int x, int y, uint32_t color) { SetCell(mColors, x, y, color); }
	void SetAlpha(int x, int y, float alpha) { SetCell(mAlphas, x, y, alpha); }
	void SetScale(int x, int y, float scale) { SetCell(mScales, x, y, scale); }
	void FillColor(uint32_t color) { mColors.Fill(color); }
	void FillAlpha(float alpha) { mAlphas.Fill(alpha); }
	void FillScale(float scale) { mScales.Fill(scale); }

	// White past the palette's end.
	QXColorVec GetPaletteColor(uint32_t index) const;
	// Grows the palette with white entries to reach the index first; an index
	// at kMaxPaletteSize or past it, or one the palette cannot grow to,
	// changes nothing (logged).
	void SetPaletteColor(uint32_t index, const QXColorVec& color);
	uint32_t GetPaletteSize() const { return mPalette.Size(); }

	// Each tile tinted by its cell's colour times the pen colour and sized by
	// its scale; the pen colour is restored afterwards.
	void Draw(KIVODeck& deck, KIVODeckRemapper* remapper, const KIVOCellCoord& c0, const KIVOCellCoord& c1) override;

private:
	template <typename T>
	T GetCell(const QXLeanArray<T>& cells, int x, int y, T outside) const {
		if (!IsValidCoord(KIVOCellCoord(x, y))) return outside;
		const uint32_t addr = static_cast<uint32_t>(GetCellAddr(x, y));
		return (addr < cells.Size()) ? cells.Elem(addr) : outside;
	}
	template <typename T>
	void SetCell(QXLeanArray<T>& cells, int x, int y, T value) {
		if (!IsValidCoord(KIVOCellCoord(x, y))) return;
		const uint32_t addr = static_cast<uint32_t>(GetCellAddr(x, y));
		if (addr < cells.Size()) cells.Elem(addr) = value;
	}
	void ResetCells();

	template <typename T, void (KIVOGridFancy::*FILL)(T)>
	static int FillCells(lua_State* L, T fallback);
	template <typename T, T (KIVOGridFancy::*GET)(int, int) const>
	static int GetCellValue(lua_State* L);
	template <typename T, void (KIVOGridFancy::*SET)(int, int, T)>
	static int SetCellValue(lua_State* L);
	template <typename T, void (KIVOGridFancy::*SET)(int, int, T)>
	static int SetRowCells(lua_State* L);

	static int _fillAlpha(lua_State* L);
	static int _fillColor(lua_State* L);
	static int _fillScale(lua_State* L);
	static int _getAlpha(lua_State* L);
	static int _getColor(lua_State* L);
	static int _getPalette(lua_State* L);
	static int _getScale(lua_State* L);
	static int _setAlpha(lua_State* L);
	static int _setColor(lua_State* L);
	static int _setPalette(lua_State* L);
	static int _setRowAlpha(lua_State* L);
	static int _setRowColor(lua_State* L);
	static int _setRowScale(lua_State* L);
	static int _setScale(lua_State* L);

	QXLeanArray<uint32_t> mColors;
	QXLeanArray<QXColorVec> mPalette;
	QXLeanArray<float> mAlphas;
	QXLeanArray<float> mScales;
};

#endif

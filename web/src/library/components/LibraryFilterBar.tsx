import type { EnumOption } from "../../api";
import { CustomSelect } from "../../shared/components/CustomSelect";
import { EMPTY_FILTERS, enumFilterOptions, hasAnyFilter, INITIAL_OPTIONS, type LibraryFilters, type LibraryTab } from "../libraryRules";

export interface LibraryFilterBarProps {
  tab: LibraryTab;
  filters: LibraryFilters;
  onFilters: (change: (filters: LibraryFilters) => LibraryFilters) => void;
  genres: EnumOption[] | undefined;
  languages: EnumOption[] | undefined;
}

export function LibraryFilterBar({ tab, filters, onFilters, genres, languages }: LibraryFilterBarProps) {
  return (
    <div className="library-advanced-filters">
      <CustomSelect
        value={filters.genre}
        options={enumFilterOptions("全部流派", genres)}
        ariaLabel="按流派筛选"
        onChange={(genre) => onFilters((f) => ({ ...f, genre }))}
      />
      {tab !== "albums" && (
        <CustomSelect
          value={filters.language}
          options={enumFilterOptions("全部语言", languages)}
          ariaLabel="按语言筛选"
          onChange={(language) => onFilters((f) => ({ ...f, language }))}
        />
      )}
      <CustomSelect
        value={filters.initial}
        options={INITIAL_OPTIONS}
        ariaLabel="按首字母筛选"
        onChange={(initial) => onFilters((f) => ({ ...f, initial }))}
      />
      {hasAnyFilter(filters) && (
        <button type="button" className="ghost-button" onClick={() => onFilters(() => EMPTY_FILTERS)}>
          清除条件
        </button>
      )}
    </div>
  );
}

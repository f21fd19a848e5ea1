import type { RegEntry, TweakDef } from '../bridge';

export interface TweakOption {
  id: string;
  label: string;
  description?: string;
  registry?: RegEntry[];
  apply_script?: string;
  undo_script?: string;
}

/** One tweak of the catalogue; it crosses the bridge whole as the tweak's definition. */
export interface CatalogueEntry extends TweakDef {
  name: string;
  description: string;
  category: string;
  tags: string[];
  impact: string;
  risk: string;
  targets?: string[];
  compatibility: string;
  requires_admin: boolean;
  default_enabled?: boolean;
  requires_reboot?: boolean;
  show_warning?: boolean;
  warning_text?: string;
  laptop_warning?: string;
  undoable?: boolean;
  always_first?: boolean;
  hidden?: boolean;
  disabled?: boolean;
  disabled_reason?: string;
  deprecated?: boolean;
  auto_restore_deprecated?: boolean;
  options?: TweakOption[];
}

/** Tweak id to entry; member order is catalogue order. */
export type Catalogue = Record<string, CatalogueEntry>;

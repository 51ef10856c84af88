import type { SelectHTMLAttributes } from 'react';
import { Field } from '../../controls/Field';
import type { Option } from './setupTables';

export const selectClass =
  'h-11 w-full min-w-0 rounded-sm border border-border bg-bg px-3 text-sm text-fg outline-none ' +
  'focus:border-accent/50 focus:ring-2 focus:ring-accent/30 disabled:opacity-40 scheme-dark';

export interface SelectFieldProps extends Omit<SelectHTMLAttributes<HTMLSelectElement>, 'onChange'> {
  label: string;
  options: readonly Option[];
  value: string;
  onChange: (value: string) => void;
}

/** A labelled select of the panel. */
export function SelectField({ label, options, value, onChange, className, ...props }: SelectFieldProps) {
  return (
    <Field label={label} className={className}>
      <select {...props} value={value} onChange={(e) => onChange(e.target.value)} className={selectClass}>
        {options.map((o) => (
          <option key={o.value} value={o.value}>
            {o.text}
          </option>
        ))}
      </select>
    </Field>
  );
}

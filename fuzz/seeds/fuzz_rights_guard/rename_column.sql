3alter table T_Bas_user rename column password to pw7
select pw7 from T_Bas_user
